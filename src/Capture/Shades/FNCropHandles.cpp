/*
 * Works out where the border's eight handles lie and which one a point hits, keeping no state. The
 * lists follow the order of the Handle enum, so an index from handleAt can go straight to
 * cursorForHandle; a change of order has to be made in all of them. With y upwards, QRectF's top()
 * is the lower edge here.
 */
#include "Capture/Shades/FNCropHandles.h"

#include <cmath>

namespace {

QList<QRectF> squaresAt(const QSizeF& size, qreal inset, qreal side)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // For the 10-point squares inset is 0 and far is 10; for the 6-point dots inset is 2 and far
    // is 8, which leaves 2 points at both edges. The layout is symmetric only while side + 2 *
    // inset equals handleSide.
    const qreal far = FNCropHandles::handleSide - inset;  // distance of a far-edge origin
    const qreal mid = side / 2;
    return {
        QRectF(inset, inset, side, side),
        QRectF(w / 2 - mid, inset, side, side),
        QRectF(w - far, inset, side, side),
        QRectF(w - far, h / 2 - mid, side, side),
        QRectF(w - far, h - far, side, side),
        QRectF(w / 2 - mid, h - far, side, side),
        QRectF(inset, h - far, side, side),
        QRectF(inset, h / 2 - mid, side, side),
    };
}

}  // namespace

QList<QRectF> FNCropHandles::handleRects(const QSizeF& size)
{
    return squaresAt(size, 0, handleSide);
}

QList<QRectF> FNCropHandles::innerDotRects(const QSizeF& size)
{
    return squaresAt(size, (handleSide - dotSide) / 2, dotSide);
}

QList<QPointF> FNCropHandles::handlePositions(const QSizeF& size)
{
    const qreal w = size.width();
    const qreal h = size.height();
    return {QPointF(0, 0), QPointF(w / 2, 0), QPointF(w, 0), QPointF(w, h / 2),
            QPointF(w, h), QPointF(w / 2, h), QPointF(0, h), QPointF(0, h / 2)};
}

QRectF FNCropHandles::contentTrackRect(const QSizeF& size)
{
    // At 20 points or less either way this has no positive size, and contains then refuses every
    // point.
    return QRectF(10, 10, size.width() - 20, size.height() - 20);
}

QRectF FNCropHandles::frameLineRect(const QSizeF& size)
{
    return QRectF(5, 5, size.width() - 10, size.height() - 10);
}

bool FNCropHandles::contains(const QRectF& rect, const QPointF& point)
{
    return rect.width() > 0 && rect.height() > 0 && point.x() >= rect.left() && point.x() < rect.right()
        && point.y() >= rect.top() && point.y() < rect.bottom();
}

int FNCropHandles::handleAt(const QList<QRectF>& areas, const QPointF& point)
{
    // On a small border the areas can overlap, and the earlier handle wins.
    for (int i = 0; i < areas.size(); ++i) {
        if (contains(areas.at(i), point))
            return i;
    }
    return -1;
}

QPointF FNCropHandles::nearestHandlePosition(const QSizeF& size, const QPointF& point)
{
    // This is also the search limit: if every position is farther away, the bottom left stays the
    // answer.
    qreal best = 3000;
    QPointF anchor(0, 0);
    for (const QPointF& position : handlePositions(size)) {
        const qreal distance = std::hypot(position.x() - point.x(), position.y() - point.y());
        // In a 100x100 border the centre is 50 from all four edge middles, and <= lets the last of
        // them, the left middle, win.
        if (distance <= best) {
            best = distance;
            anchor = position;
        }
    }
    return anchor;
}

Qt::CursorShape FNCropHandles::cursorForHandle(int handle)
{
    switch (handle) {
    case BottomLeft:
    case TopRight:
        return Qt::SizeBDiagCursor;
    case BottomMiddle:
    case TopMiddle:
        return Qt::SizeVerCursor;
    case BottomRight:
    case TopLeft:
        return Qt::SizeFDiagCursor;
    case RightMiddle:
    case LeftMiddle:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}
