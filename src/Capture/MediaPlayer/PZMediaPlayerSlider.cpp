/*
 * Holds a value within a range and turns left-button presses and drags into new values. The value
 * is kept clamped when it or either limit changes, and painting derives the knob from it as a
 * fraction. Each scrub stores the value first and then sends the signal, so a receiver can read
 * doubleValue() at once.
 */
#include "Capture/MediaPlayer/PZMediaPlayerSlider.h"

#include "Capture/MediaPlayer/PZMediaPlayerSliderCell.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

PZMediaPlayerSlider::PZMediaPlayerSlider(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

double PZMediaPlayerSlider::clamped(double value) const
{
    // The limits are set one at a time, so the range can be empty or reversed for a while;
    // std::clamp is undefined when the low limit exceeds the high one.
    if (m_max <= m_min)
        return m_min;
    return std::clamp(value, m_min, m_max);
}

void PZMediaPlayerSlider::setDoubleValue(double value)
{
    const double v = clamped(value);
    if (v == m_value)
        return;
    m_value = v;
    update();
}

void PZMediaPlayerSlider::setMinValue(double value)
{
    m_min = value;
    m_value = clamped(m_value);
    update();
}

void PZMediaPlayerSlider::setMaxValue(double value)
{
    m_max = value;
    m_value = clamped(m_value);
    update();
}

double PZMediaPlayerSlider::fraction() const
{
    if (m_max <= m_min)
        return 0;
    return (m_value - m_min) / (m_max - m_min);
}

QRectF PZMediaPlayerSlider::knobRect() const
{
    return PZMediaPlayerSliderCell::knobRect(PZMediaPlayerSliderCell::plainKnobRect(QRectF(rect()), fraction()));
}

QSize PZMediaPlayerSlider::sizeHint() const
{
    return QSize(235, 20);
}

void PZMediaPlayerSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    PZMediaPlayerSliderCell::drawBar(painter, PZMediaPlayerSliderCell::barRect(bounds), PZMediaPlayerSliderCell::defaultFill());
    PZMediaPlayerSliderCell::drawKnob(painter, knobRect());
}

void PZMediaPlayerSlider::scrubTo(double x)
{
    // The knob's centre follows the pointer along the knob's travel.
    const double side = height();
    // At 235x20 the travel is 215, so a press at x 117.5 gives (117.5 - 10) / 215 = 0.5, the
    // middle of the range.
    const double travel = width() - side;
    double f = 0;
    if (travel > 0)
        f = std::clamp((x - side / 2) / travel, 0.0, 1.0);
    const double value = clamped(m_min + f * (m_max - m_min));
    m_value = value;
    update();
    emit scrubbed();
}

void PZMediaPlayerSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    m_tracking = true;
    scrubTo(event->position().x());
}

void PZMediaPlayerSlider::mouseMoveEvent(QMouseEvent* event)
{
    // With mouse tracking on, moves arrive without a press; ignoring them passes them to the
    // parent widget.
    if (!m_tracking) {
        event->ignore();
        return;
    }
    scrubTo(event->position().x());
}

void PZMediaPlayerSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        event->ignore();
        return;
    }
    m_tracking = false;
}
