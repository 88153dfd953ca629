#pragma once
// A spinning-lines activity indicator: twelve spokes, the brightest one
// turning while it animates. Line length, width, count and the inner margin
// may be set; unset, the spokes scale with the view.
#include <QTimer>
#include <QWidget>

class PZSpinningIndicatorView : public QWidget {
    Q_OBJECT
public:
    enum class ControlSize { Regular,
                             Small,
                             Mini };

    explicit PZSpinningIndicatorView(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    // 0 lets the spokes follow the view's size.
    void setLineLength(qreal length);
    void setLineWidth(qreal width);
    void setInnerMargin(qreal margin);
    void setLineCount(int count);
    qreal lineLength() const { return m_lineLength; }
    qreal lineWidth() const { return m_lineWidth; }
    qreal innerMargin() const { return m_innerMargin; }
    int lineCount() const { return m_lineCount; }

    // Spins whenever the view is shown and stops when it is hidden.
    void setSpinsWhileShown(bool spins);

    // A regular spinner fills its view; small and mini ones keep to a square of
    // spinnerSide() in its middle.
    void setControlSize(ControlSize size);
    ControlSize controlSize() const { return m_controlSize; }
    static qreal spinnerSide(ControlSize size, const QSizeF& view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
    QColor m_color = QColor(80, 80, 80);
    qreal m_lineLength = 0;
    qreal m_lineWidth = 0;
    qreal m_innerMargin = 0;
    int m_lineCount = 12;
    bool m_spinsWhileShown = false;
    ControlSize m_controlSize = ControlSize::Regular;
};
