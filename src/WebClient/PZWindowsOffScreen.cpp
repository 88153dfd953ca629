/*
 * Polls a set of windows by timer until none is on the screen or the time is up, then calls back
 * once and deletes itself. The windows are held by QPointer, so one destroyed meanwhile counts as
 * off the screen.
 */
#include "WebClient/PZWindowsOffScreen.h"

#include <QWindow>

namespace {
// An unmap says nothing to the widget: its window's exposure is looked at this often.
constexpr int kPollMs = 15;
}  // namespace

void PZWindowsOffScreen::watch(const QList<QWidget*>& windows, int boundMs, QObject* context, std::function<void()> done)
{
    // Parented: goes with the context, its `done` untold.
    new PZWindowsOffScreen(windows, boundMs, context, std::move(done));
}

bool PZWindowsOffScreen::isOffScreen(const QWidget* window)
{
    if (!window || !window->isVisible())
        return true;
    const QWindow* handle = window->windowHandle();
    return !handle || !handle->isExposed();
}

PZWindowsOffScreen::PZWindowsOffScreen(const QList<QWidget*>& windows, int boundMs, QObject* context, std::function<void()> done)
    : QObject(context)
    , m_boundMs(boundMs)
    , m_done(std::move(done))
{
    for (QWidget* window : windows)
        m_windows << window;
    m_waited.start();
    connect(&m_poll, &QTimer::timeout, this, &PZWindowsOffScreen::check);
    m_poll.setTimerType(Qt::PreciseTimer);
    // The first check waits for the event loop, so `done` is not called from inside watch(), even
    // when no window is visible.
    m_poll.start(0);
}

void PZWindowsOffScreen::check()
{
    bool offScreen = true;
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        offScreen = offScreen && isOffScreen(window);
    if (!offScreen && m_waited.elapsed() < m_boundMs) {
        // The timer repeats; this only takes its interval from 0 to 15 ms.
        m_poll.start(kPollMs);
        return;
    }
    m_poll.stop();
    // Moved to a local first: `done` may destroy the context and this object with it, and the
    // function must outlive that.
    const std::function<void()> done = std::move(m_done);
    deleteLater();
    if (done)
        done();
}
