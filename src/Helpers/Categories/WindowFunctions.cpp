/*
 * Answers questions about windows from a fresh WindowList::describe lookup on each call, and does
 * the scaling arithmetic for fitting content into a rect.
 */
#include "Helpers/Categories/WindowFunctions.h"

#include "Platform/WindowList.h"

#include <algorithm>
#include <cmath>

bool windowExists(quint32 windowNumber)
{
    return WindowList::describe(windowNumber).has_value();
}

bool isWindowVisible(quint32 windowNumber)
{
    const auto window = WindowList::describe(windowNumber);
    return window && !window->bounds.isEmpty() && window->onScreen && window->alpha > 0;
}

QRectF windowBounds(quint32 windowNumber)
{
    const auto window = WindowList::describe(windowNumber);
    return window ? QRectF(window->bounds) : QRectF();
}

QRectF aspectFitRectInRect(const QSizeF& contentSize, const QRectF& bounds)
{
    if (bounds.width() < 12 || bounds.height() < 12 || contentSize.isEmpty())
        return QRectF(0, 0, 0, 0);
    // The larger ratio wins so that both sides fit: 400x300 in a 100x100 square at the origin
    // gives max(4, 3) = 4, hence 100x75 at y 12.5, returned as y 12 and height 76.
    const float s = std::max(float(contentSize.width() / bounds.width()), float(contentSize.height() / bounds.height()));
    const qreal w = contentSize.width() / s;
    const qreal h = contentSize.height() / s;
    const qreal x = bounds.x() + (bounds.width() - w) / 2;
    const qreal y = bounds.y() + (bounds.height() - h) / 2;
    // Whole points that still contain the exact rect.
    const qreal left = std::floor(x), top = std::floor(y);
    return QRectF(left, top, std::ceil(x + w) - left, std::ceil(y + h) - top);
}
