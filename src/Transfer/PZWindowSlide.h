#pragma once
// The hand-off of the upload windows: the window slides up until its bottom
// edge reaches the top of the main screen, then, once that move has had its
// time, it closes and the work goes on.
#include <QRect>

#include <functional>

class QObject;
class QWidget;

class PZWindowSlide {
public:
    // Keeps x and size; the bottom edge ends on the top edge of `mainScreen`.
    static QRect targetFrame(const QRect& frame, const QRect& mainScreen);
    // The time a window takes to move from one frame to the other: 0.2 s for
    // every 150 pixels of the largest edge movement.
    static int animationResizeTimeMs(const QRect& from, const QRect& to);
    // Moves `window` to its target frame with animation and, after the
    // animation time, closes it and runs `then` (not when `context` has gone).
    static void slideAway(QWidget* window, QObject* context, std::function<void()> then);
};
