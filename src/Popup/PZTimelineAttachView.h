#pragma once
// The attach bar that slides up behind the status bar: its background image
// and a faint line along its bottom edge.
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QRectF>
#include <QWidget>

class PZTimelineAttachView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    // Where the bar sits for a bottom constant (0 shown, -30 hidden behind the status bar).
    static QRect frameFor(const QRect& statusBarFrame, int bottomConstant);

    // The faint line's place in a bar of `bounds`.
    static QRectF lineRect(const QSizeF& bounds);

    explicit PZTimelineAttachView(QWidget* parent = nullptr);
    QLabel* tooltipTextField() const { return m_tooltip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_backgroundImage;
    QLabel* m_tooltip;
};
