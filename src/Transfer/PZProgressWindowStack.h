#pragma once
// Where the progress windows of the transfers sit: stacked downwards from the
// top right of the first screen. Frames are bottom-left (y upwards), as the
// screen is described; toScreen() converts to Qt's top-left screen frames.
#include <QList>
#include <QRect>
#include <QSize>

class PZProgressWindowStack {
public:
    struct Placement {
        QRect start;   // where the window appears, transparent
        QRect target;  // where it fades in to
    };
    // The window of the `count`-th task of the list (1 for the first).
    static Placement placeWindow(const QSize& screen, const QSize& window, int count);
    // The frames of the windows that stay after the one at `removed` went: the
    // ones below it move up by its height and the spacing; the others stay.
    static QList<QRect> closeGap(const QList<QRect>& frames, int removed);
    // A bottom-left frame on a screen of `screenHeight` as a Qt screen frame.
    static QRect toScreen(const QRect& frame, int screenHeight);
    static QRect fromScreen(const QRect& frame, int screenHeight);

    static constexpr int kRightMargin = 15;
    static constexpr int kTopOffset = 150;
    static constexpr int kSpacing = 10;
};
