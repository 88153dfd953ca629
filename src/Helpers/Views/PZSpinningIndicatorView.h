#pragma once
// A spinning-lines activity indicator: twelve spokes, the brightest one
// turning while it animates.
#include <QTimer>
#include <QWidget>

class PZSpinningIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit PZSpinningIndicatorView(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
    QColor m_color = QColor(80, 80, 80);
};
