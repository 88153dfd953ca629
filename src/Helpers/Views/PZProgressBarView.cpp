/*
 * Turns a progress fraction and the widget's width into a fill width and animates the painted fill
 * towards it. setProgress() and resizeEvent() both go through updateProgress(), which sets the
 * target; the animation moves m_fillWidth, the value paintEvent() draws.
 */
#include "Helpers/Views/PZProgressBarView.h"

#include <QPainter>
#include <cmath>

namespace {
// Layer changes animate for this long by default.
constexpr int kImplicitAnimationMs = 250;
}

PZProgressBarView::PZProgressBarView(QWidget* parent)
    : QWidget(parent)
{
    m_animation.setDuration(kImplicitAnimationMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fillWidth = value.toReal();
        update();
    });
    setProgress(0);
}

void PZProgressBarView::setProgress(double progress)
{
    m_progress = progress;
    updateProgress();
}

void PZProgressBarView::updateProgress()
{
    const double available = width() - m_minimumFillWidth;
    // A progress of 0.25 at a width of 150 is 37.5, which rounds to 38.
    const qreal target = std::round(float(available * m_progress));
    // An unchanged target leaves a running animation alone instead of restarting it.
    if (target == m_targetFillWidth)
        return;
    m_targetFillWidth = target;
    m_animation.stop();
    // A hidden bar jumps straight to the target, so it does not appear later still catching up.
    if (!isVisible()) {
        m_fillWidth = target;
        update();
        return;
    }
    // Starts from the width reached so far, so a change midway does not jump.
    m_animation.setStartValue(m_fillWidth);
    m_animation.setEndValue(target);
    m_animation.start();
}

void PZProgressBarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateProgress();
}

void PZProgressBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal radius = height() / 2.0;
    painter.setBrush(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 1.0f));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    if (m_fillWidth > 0) {
        // The product blue.
        painter.setBrush(QColor::fromRgbF(0.0f, 0.51f, 0.84f, 1.0f));
        painter.drawRoundedRect(QRectF(0, 0, m_fillWidth, height()), radius, radius);
    }
}
