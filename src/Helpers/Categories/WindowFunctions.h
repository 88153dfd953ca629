#pragma once
// Plain functions over the window server's window numbers.
#include <QRectF>
#include <QSizeF>

bool windowExists(quint32 windowNumber);
bool isWindowVisible(quint32 windowNumber);
// Global bounds; a null rect when the window server has no such window.
QRectF windowBounds(quint32 windowNumber);
// Content scaled to fit and centred in the bounds, expanded to whole points;
// the zero rect when the bounds are narrower or lower than 12 points.
QRectF aspectFitRectInRect(const QSizeF& contentSize, const QRectF& bounds);
