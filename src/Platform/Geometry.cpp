/*
 * Mirrors y within the parent's height; a rectangle at 10, 20 high, in a parent of 100 lands at
 * 70, and flipping again restores it.
 */
#include "Platform/Geometry.h"

QRectF Geometry::flipRect(const QRectF& rect, qreal parentHeight)
{
    return QRectF(rect.x(), parentHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QRect Geometry::flipRect(const QRect& rect, int parentHeight)
{
    return QRect(rect.x(), parentHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF Geometry::flipPoint(const QPointF& point, qreal parentHeight)
{
    return QPointF(point.x(), parentHeight - point.y());
}
