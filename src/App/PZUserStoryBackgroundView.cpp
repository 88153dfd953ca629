/*
 * Paints a vertical two-colour gradient clipped to a rounded rectangle, rebuilding the gradient
 * and the path from the widget's current size at every paint, so a resize needs no cached state to
 * be refreshed.
 */
#include "App/PZUserStoryBackgroundView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

PZUserStoryBackgroundView::PZUserStoryBackgroundView(QWidget* parent)
    : PZAutoLayoutView(parent)
{
}

QColor PZUserStoryBackgroundView::startColor()
{
    return QColor::fromRgbF(0.29f, 0.72f, 0.43f, 1.0f);
}

QColor PZUserStoryBackgroundView::endColor()
{
    return QColor::fromRgbF(0.27f, 0.62f, 0.64f, 1.0f);
}

void PZUserStoryBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
    gradient.setColorAt(0.0, startColor());
    gradient.setColorAt(1.0, endColor());
    // The corners outside this path are not painted here.
    QPainterPath path;
    path.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    painter.fillPath(path, gradient);
}
