#pragma once
// The time slider of the player's control bar: a value in seconds between a
// minimum and a maximum, drawn by PZMediaPlayerSliderCell. `scrubbed` is sent
// only for the user's presses and drags, never for setDoubleValue.
#include <QWidget>

class PZMediaPlayerSlider : public QWidget {
    Q_OBJECT
public:
    explicit PZMediaPlayerSlider(QWidget* parent = nullptr);

    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);
    double minValue() const { return m_min; }
    void setMinValue(double value);
    double maxValue() const { return m_max; }
    void setMaxValue(double value);

    // The knob as drawn, in widget coordinates.
    QRectF knobRect() const;
    QSize sizeHint() const override;

signals:
    void scrubbed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double fraction() const;
    void scrubTo(double x);
    double clamped(double value) const;

    double m_value = 0;
    double m_min = 0;
    double m_max = 1;
    bool m_tracking = false;
};
