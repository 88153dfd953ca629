/*
 * Paints a vertical two-colour gradient clipped to a rounded rectangle, over whatever the base
 * class draws.
 */
#include "SelfUpgrade/PZUpgradeBackView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

PZUpgradeBackView::PZUpgradeBackView(QWidget* parent)
    : PZAutoLayoutView(parent)
{
    // The corners outside the rounded path are left unpainted, so they need a translucent
    // background to show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
}

QColor PZUpgradeBackView::startColor()
{
    return QColor::fromRgbF(0.08f, 0.52f, 0.82f);
}

QColor PZUpgradeBackView::endColor()
{
    return QColor::fromRgbF(0.06f, 0.44f, 0.71f);
}

void PZUpgradeBackView::paintEvent(QPaintEvent* event)
{
    PZAutoLayoutView::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Start colour at the top.
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, startColor());
    gradient.setColorAt(1, endColor());
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, gradient);
}
