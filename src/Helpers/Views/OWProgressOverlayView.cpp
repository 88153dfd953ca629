/*
 * Paints a veil, its hole and the pie from three values: progress, state and animation position.
 * The timer moves the position from 0 to 1, and radius() combines it with the state, so
 * paintEvent() needs to know nothing about animations. setProgress() switches to the resting state
 * for values between 0 and 1 and can start the closing animation at 1; the two display methods
 * start an animation directly.
 */
#include "Helpers/Views/OWProgressOverlayView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
constexpr double kTickSeconds = 0.04;
}

OWProgressOverlayView::OWProgressOverlayView(QWidget* parent)
    : QWidget(parent)
{
    m_timer->setInterval(int(kTickSeconds * 1000));
    connect(m_timer, &QTimer::timeout, this, &OWProgressOverlayView::update);
    setUp();
}

void OWProgressOverlayView::setUp()
{
    m_progress = 0;
    m_outerRadiusRatio = 0.7;
    m_innerRadiusRatio = 0.6;
    m_overlayColor = QColor::fromRgbF(0, 0, 0, 0.5f);
    m_stateChangeAnimationDuration = 0.25;
    m_triggersFinish = true;
    m_state = Opening;
    m_animationProggress = 0;
}

void OWProgressOverlayView::startAnimation(State state)
{
    // One timer: a new animation replaces the running one instead of adding a second clock.
    m_state = state;
    m_animationProggress = 0;
    m_timer->start();
}

void OWProgressOverlayView::displayOperationWillTriggerAnimation()
{
    startAnimation(Opening);
}

void OWProgressOverlayView::displayOperationDidFinishAnimation()
{
    startAnimation(Finishing);
}

// Hides QWidget::update(): inside this class a plain update() is one animation tick, not a repaint
// request, which is why markForRedraw() names the base class. With a duration of 0.25 s a tick
// adds 0.04 / 0.25 = 0.16, so the seventh tick passes 1, is cut back to 1 and stops the timer.
void OWProgressOverlayView::update()
{
    m_animationProggress += kTickSeconds / m_stateChangeAnimationDuration;
    if (m_animationProggress >= 1) {
        m_animationProggress = 1;
        m_timer->stop();
    }
    markForRedraw();
}

void OWProgressOverlayView::markForRedraw()
{
    ++m_redrawRequests;
    QWidget::update();
}

void OWProgressOverlayView::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = std::clamp(progress, 0.0, 1.0);
    // InProgress makes radius() ignore the animation position, so a first value between 0 and 1
    // shows the hole at its resting size at once, even while the opening is still running.
    if (progress > 0 && progress < 1) {
        m_state = InProgress;
        markForRedraw();
    } else if (progress == 1 && m_triggersFinish) {
        displayOperationDidFinishAnimation();
    }
}

void OWProgressOverlayView::setInnerRadiusRatio(double ratio)
{
    m_innerRadiusRatio = std::clamp(ratio, 0.0, 1.0);
}

void OWProgressOverlayView::setOuterRadiusRatio(double ratio)
{
    m_outerRadiusRatio = std::clamp(ratio, 0.0, 1.0);
}

// In a 100 x 60 view with ratio 0.7 the resting radius is 30 * 0.7 = 21. Opening grows it from 0
// to 21, Finishing from 21 to 100 / 1.414 = 70.7. The longer side over the square root of 2 is at
// least half the diagonal (here 58.3), so the hole ends up covering the corners too.
double OWProgressOverlayView::radius(double ratio) const
{
    const double W = width(), H = height();
    const double r0 = std::min(W, H) / 2 * ratio;
    switch (m_state) {
    case Opening:
        return r0 * m_animationProggress;
    case Finishing:
        return r0 + m_animationProggress * (std::max(W, H) / double(1.4142135f) - r0);
    default:
        return r0;
    }
}

double OWProgressOverlayView::innerRadius() const
{
    return radius(m_innerRadiusRatio);
}

double OWProgressOverlayView::outerRadius() const
{
    return radius(m_outerRadiusRatio);
}

void OWProgressOverlayView::paintEvent(QPaintEvent*)
{
    const QRectF bounds = rect();
    const double w = bounds.width(), h = bounds.height();
    const double outer = outerRadius();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_overlayColor);
    painter.translate(w / 2, h / 2);

    // The veil less a disc: a rectangle with a circular hole, filled even-odd.
    QPainterPath veil;
    veil.addRect(QRectF(-w / 2, -h / 2, w, h));
    veil.addEllipse(QPointF(0, 0), outer, outer);
    // Once the disc outgrows the rectangle, its parts outside would count as filled, but they lie
    // beyond the widget's edge and are clipped.
    veil.setFillRule(Qt::OddEvenFill);
    painter.drawPath(veil);

    if (m_progress < 1) {
        const double inner = innerRadius();
        // From the top, counter-clockwise, over what is still to do.
        QPainterPath pie;
        pie.moveTo(0, 0);
        // Qt counts degrees counter-clockwise from three o'clock, so 90 is the top. At progress
        // 0.25 the pie sweeps 270 degrees and leaves the top right quarter open.
        pie.arcTo(QRectF(-inner, -inner, 2 * inner, 2 * inner), 90, 360 - 360 * m_progress);
        pie.closeSubpath();
        painter.drawPath(pie);
    }
}
