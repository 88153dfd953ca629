#pragma once
// A small rounded, translucent dark panel with one line of white text. Once
// added to a view it keeps its size and stays centred in it; dismiss() fades
// it out and removes it.
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

class PZRecordScreenIndicatorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 25;
    static constexpr int kDismissMs = 1000;

    explicit PZRecordScreenIndicatorView(const QString& message, QWidget* parent = nullptr);
    ~PZRecordScreenIndicatorView() override;

    QString message() const { return m_message; }
    void setMessage(const QString& message);

    // Fades the panel out over a second, then removes and deletes it.
    void dismiss();
    // 1 while shown, falling to 0 while it fades.
    qreal alphaValue() const;

    // The panel for a message: its size measured in the system font, 25 points
    // more on every side.
    static QSizeF panelSizeForMessage(const QString& message);
    // Where a text of `textSize` is drawn in a panel of `frameSize`: centred.
    static QRectF textRectInFrame(const QSizeF& frameSize, const QSizeF& textSize);
    static QFont measureFont();
    static QFont drawingFont();
    static QColor backgroundColor();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void followSuperview();
    void centreInSuperview();

    QString m_message;
    QPointer<QWidget> m_superview;
    QPointer<QPropertyAnimation> m_fade;
};
