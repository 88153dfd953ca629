#pragma once
// Where a popover goes, as plain functions so the rules are testable without a
// window. All rectangles are global (top-left origin, y downwards).
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace PopoverPlacement {

// Centred under the anchor; above it when there is no room below (a tray at
// the bottom edge); then kept inside `screen`.
QRect frameUnderAnchor(const QRect& anchor, const QSize& size, const QRect& screen);
// The same with a point (the pointer) as the anchor.
QRect frameAtPoint(const QPoint& point, const QSize& size, const QRect& screen);
// The icon-sized square a tray icon's popover hangs from when the tray does not
// tell where the icon is: centred on the point the host gave, else in the top
// right corner of `screen`.
QRect trayAnchor(const std::optional<QPoint>& hostPoint, const QRect& screen, int iconSize);
// A screen: the whole of it, and what the desktop's panels leave free.
struct ScreenArea {
    QRect geometry;
    QRect available;
};
// The point a StatusNotifierItem host sent with a click, where it can be the
// icon's place on a screen; none for 0, 0 (a host that does not know), for a
// point on no screen, and for a point within `iconSize` of the origin where no
// panel is: that is the click's place inside the icon, which some hosts send.
std::optional<QPoint> hostClickPoint(const QPoint& point, const QList<ScreenArea>& screens, int iconSize);
// Moves `frame` inside `screen`; a frame larger than the screen keeps its top left on it.
QRect clampToScreen(const QRect& frame, const QRect& screen);

}  // namespace PopoverPlacement
