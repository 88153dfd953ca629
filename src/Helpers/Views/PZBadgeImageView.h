#pragma once
// The red count badge: white bold digits on a red rounded shape that grows
// with its text. Counts of 1000 and more show as "99+".
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

class PZBadgeImageView : public QWidget {
    Q_OBJECT

public:
    // The text as shown for the text given.
    static QString displayText(const QString& text);
    // The bold system font of size 11.
    static QFont badgeFont();

    explicit PZBadgeImageView(QWidget* parent = nullptr);
    // The corner radius is fixed from the frame's height here, as the shape was set up.
    PZBadgeImageView(const QRect& frame, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSizeF intrinsicContentSize() const;
    qreal cornerRadius() const { return m_cornerRadius; }
    // Where the text is drawn, in Qt coordinates of the current height.
    QRectF textLayerFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setupLayers();

    QString m_text;
    qreal m_cornerRadius = 0;
    mutable QRectF m_textFrame;  // bottom-left coordinates, as measured
};
