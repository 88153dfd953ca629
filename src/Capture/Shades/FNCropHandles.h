#pragma once
// Handle layout of the crop border, in the border's own coordinates: origin at
// the bottom left, y upwards. Containment follows the unflipped rule: left and
// bottom edges belong to a rectangle, right and top edges do not.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

class FNCropHandles {
public:
    // Handle order: bottom left, bottom middle, bottom right, right middle,
    // top right, top middle, top left, left middle.
    enum Handle { BottomLeft,
                  BottomMiddle,
                  BottomRight,
                  RightMiddle,
                  TopRight,
                  TopMiddle,
                  TopLeft,
                  LeftMiddle };
    static constexpr int handleCount = 8;
    static constexpr qreal handleSide = 10;
    static constexpr qreal dotSide = 6;

    // Grab areas, equal to the outer dots.
    static QList<QRectF> handleRects(const QSizeF& size);
    static QList<QRectF> innerDotRects(const QSizeF& size);
    // The eight handle positions on the border's edges, in handle order.
    static QList<QPointF> handlePositions(const QSizeF& size);
    // Where the hand cursors apply.
    static QRectF contentTrackRect(const QSizeF& size);
    // The frame line, 5 points inside the bounds.
    static QRectF frameLineRect(const QSizeF& size);

    static bool contains(const QRectF& rect, const QPointF& point);
    // The index of the first handle area holding the point, or -1.
    static int handleAt(const QList<QRectF>& areas, const QPointF& point);
    // Nearest handle position; on equal distances the later one wins.
    static QPointF nearestHandlePosition(const QSizeF& size, const QPointF& point);
    static Qt::CursorShape cursorForHandle(int handle);
};
