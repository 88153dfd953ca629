/*
 * Pure arithmetic on frames with y upwards, so further down the stack means a smaller y. Nothing
 * is remembered between calls; the caller passes the sizes, count and frames.
 */
#include "Transfer/PZProgressWindowStack.h"

#include "Platform/Geometry.h"

PZProgressWindowStack::Placement PZProgressWindowStack::placeWindow(const QSize& screen, const QSize& window, int count)
{
    const int x = screen.width() - window.width() - kRightMargin;
    const int top = screen.height() - kTopOffset;
    if (count <= 1) {
        const QRect frame(x, top, window.width(), window.height());
        return {frame, frame};
    }
    const int step = window.height() + kSpacing;
    // On a 1920x1080 screen, a 300x100 window with count 3 has top 930 and step 110: it starts at
    // y 600 and rises to 710, with x 1605.
    const int y = top - step * (count - 1);
    return {QRect(x, y - step, window.width(), window.height()), QRect(x, y, window.width(), window.height())};
}

QList<QRect> PZProgressWindowStack::closeGap(const QList<QRect>& frames, int removed)
{
    QList<QRect> out;
    if (removed < 0 || removed >= frames.size())
        return frames;
    const int lift = frames.at(removed).height() + kSpacing;
    for (int i = 0; i < frames.size(); ++i) {
        if (i == removed)
            continue;
        // With y at 930, 820 and 710 and height 100, removing index 1 leaves 930 and 820.
        out.append(i > removed ? frames.at(i).translated(0, lift) : frames.at(i));
    }
    return out;
}

QRect PZProgressWindowStack::toScreen(const QRect& frame, int screenHeight)
{
    return Geometry::flipRect(frame, screenHeight);
}

QRect PZProgressWindowStack::fromScreen(const QRect& frame, int screenHeight)
{
    return Geometry::flipRect(frame, screenHeight);
}
