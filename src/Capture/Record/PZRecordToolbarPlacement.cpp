/*
 * Works purely on rectangles in one coordinate system, holding the toolbar's left edge within the
 * screen's width and then testing the vertical room.
 */
#include "Capture/Record/PZRecordToolbarPlacement.h"

#include <algorithm>

std::optional<QPoint> PZRecordToolbarPlacement::outsideSelection(const QRect& selection, const QSize& toolbar,
                                                                 const QRect& screen, int currentLeft)
{
    if (toolbar.width() > screen.width())
        return std::nullopt;
    // The width check above keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const int left = std::clamp(currentLeft, screen.left(), screen.left() + screen.width() - toolbar.width());
    const int below = selection.top() + selection.height() + kGap;
    if (below + toolbar.height() <= screen.top() + screen.height())
        return QPoint(left, below);
    const int above = selection.top() - kGap - toolbar.height();
    if (above >= screen.top())
        return QPoint(left, above);
    return std::nullopt;
}
