#pragma once
// Frames in the original layout are given with the origin at the bottom left
// of their superview; Qt puts it at the top left. Convert through here only.
#include <QRect>
#include <QRectF>
#include <QPointF>

namespace Geometry {

QRectF flipRect(const QRectF& rect, qreal parentHeight);
QRect flipRect(const QRect& rect, int parentHeight);
QPointF flipPoint(const QPointF& point, qreal parentHeight);

}  // namespace Geometry

using Geometry::flipRect;
