/*
 * Works out popover frames from rectangles alone, keeping no state. frameUnderAnchor() picks a
 * side of the anchor and leaves the final shift to clampToScreen(); trayAnchor() and
 * hostClickPoint() help to find an anchor when only a click position, or nothing, is known.
 * QRect's right() and bottom() are the last pixel inside, which accounts for the one-pixel
 * offsets.
 */
#include "Platform/PopoverPlacement.h"

#include <algorithm>

QRect PopoverPlacement::clampToScreen(const QRect& frame, const QRect& screen)
{
    if (!screen.isValid())
        return frame;
    QRect result = frame;
    // Right and bottom first, so that a frame larger than the screen ends at its top left.
    if (result.right() > screen.right())
        result.moveRight(screen.right());
    if (result.bottom() > screen.bottom())
        result.moveBottom(screen.bottom());
    if (result.left() < screen.left())
        result.moveLeft(screen.left());
    if (result.top() < screen.top())
        result.moveTop(screen.top());
    return result;
}

QRect PopoverPlacement::frameUnderAnchor(const QRect& anchor, const QSize& size, const QRect& screen)
{
    // A 320-wide popover under a 20-wide anchor at 100 gets x = 100 - 150 = -50, which the clamp
    // then moves to the screen's left edge.
    const int x = anchor.left() + (anchor.width() - size.width()) / 2;
    QRect frame(QPoint(x, anchor.bottom() + 1), size);
    const bool roomBelow = !screen.isValid() || frame.bottom() <= screen.bottom();
    const bool roomAbove = screen.isValid() && anchor.top() - size.height() >= screen.top();
    // With room on neither side the frame stays below, and the clamp may push it up over the
    // anchor.
    if (!roomBelow && roomAbove)
        frame.moveBottom(anchor.top() - 1);
    return clampToScreen(frame, screen);
}

QRect PopoverPlacement::frameAtPoint(const QPoint& point, const QSize& size, const QRect& screen)
{
    // A zero-width anchor puts the point at the horizontal centre.
    return frameUnderAnchor(QRect(point, QSize(0, 1)), size, screen);
}

QRect PopoverPlacement::trayAnchor(const std::optional<QPoint>& hostPoint, const QRect& screen, int iconSize)
{
    const QSize size(iconSize, iconSize);
    if (hostPoint)
        return QRect(*hostPoint - QPoint(iconSize / 2, iconSize / 2), size);
    // On a screen 1920 wide starting at 0, a 24-pixel icon covers 1896 to 1919.
    return QRect(QPoint(screen.right() - iconSize + 1, screen.top()), size);
}

std::optional<QPoint> PopoverPlacement::hostClickPoint(const QPoint& point, const QList<ScreenArea>& screens,
                                                       int iconSize)
{
    if (point.isNull())
        return std::nullopt;
    const auto screen = std::find_if(screens.cbegin(), screens.cend(),
                                     [&](const ScreenArea& area) { return area.geometry.contains(point); });
    if (screen == screens.cend())
        return std::nullopt;
    // With an icon size of 24, the point 10, 12 is dropped if it lies in the free area but kept if
    // a panel covers it.
    const bool insideAnIcon = point.x() >= 0 && point.y() >= 0 && point.x() < iconSize && point.y() < iconSize;
    // A panel there could hold the icon; anywhere else near the origin nothing can.
    if (insideAnIcon && screen->available.contains(point))
        return std::nullopt;
    return point;
}
