#pragma once
// Points and rects boxed as values, for lists of geometry.
#include <QPointF>
#include <QRectF>
#include <QVariant>

namespace ValueCGPoint {

inline QVariant valueWithCGPoint(const QPointF& point) { return QVariant::fromValue(point); }
inline QVariant valueWithCGRect(const QRectF& rect) { return QVariant::fromValue(rect); }
inline QPointF CGPointValue(const QVariant& value) { return value.toPointF(); }
inline QRectF CGRectValue(const QVariant& value) { return value.toRectF(); }

}  // namespace ValueCGPoint
