/*
 * Slides a window up off a screen and closes it after a time that grows with the distance. The
 * position animation and a single-shot timer share one duration. The timer, not the animation,
 * closes the window and runs the follow-up.
 */
#include "Transfer/PZWindowSlide.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

QRect PZWindowSlide::targetFrame(const QRect& frame, const QRect& mainScreen)
{
    QRect target = frame;
    target.moveBottom(mainScreen.top() - 1);
    return target;
}

int PZWindowSlide::animationResizeTimeMs(const QRect& from, const QRect& to)
{
    // A frame at top 300 and 400 high, sent above a screen that starts at 0, moves 700 pixels,
    // which gives 933 ms.
    const int moved = std::max({std::abs(from.left() - to.left()), std::abs(from.top() - to.top()),
                                std::abs(from.right() - to.right()), std::abs(from.bottom() - to.bottom())});
    return int(std::lround(200.0 * moved / 150.0));
}

void PZWindowSlide::slideAway(QWidget* window, QObject* context, std::function<void()> then)
{
    if (!window)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect mainScreen = screen ? screen->geometry() : QRect();
    const QRect start = window->frameGeometry();
    const QRect target = targetFrame(start, mainScreen);
    const int ms = animationResizeTimeMs(start, target);
    // The window may be deleted while the timer waits; the guard then skips the move and the
    // close, and `then` still runs.
    QPointer<QWidget> guard(window);
    QTimer::singleShot(ms, context, [guard, target, then = std::move(then)] {
        if (guard) {
            // The move may still lack its last step when the time is up.
            guard->move(target.topLeft());
            guard->close();
        }
        if (then)
            then();
    });
    auto* move = new QPropertyAnimation(window, "pos", window);
    move->setDuration(ms);
    move->setEndValue(target.topLeft());
    move->start(QAbstractAnimation::DeleteWhenStopped);
}
