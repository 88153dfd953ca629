/*
 * Turns a single-shot timer into quarter-second ticks that do not drift. Each wait is worked out
 * from the time elapsed since the pace began, so a late tick shortens the next wait. start(),
 * resume() and each fired tick arm the timer again.
 */
#include "Capture/Recording/PZFrameTimerClock.h"

#include <QTimer>
#include <algorithm>

namespace {
constexpr qint64 kIntervalMs = 250;
}

PZFrameTimerClock::PZFrameTimerClock() = default;

PZFrameTimerClock::~PZFrameTimerClock()
{
    cancel();
}

void PZFrameTimerClock::start(std::function<void(int quarters)> tick)
{
    m_tick = std::move(tick);
    m_timer = std::make_unique<QTimer>();
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { fire(); });
    m_since.start();
    m_ticks = 1;
    arm();
}

void PZFrameTimerClock::arm()
{
    const qint64 due = m_ticks * kIntervalMs - m_since.elapsed();
    m_timer->start(int(std::max<qint64>(0, due)));
}

void PZFrameTimerClock::fire()
{
    // The quarter due at m_ticks and every one since that the timer missed.
    const qint64 reached = m_since.elapsed() / kIntervalMs;
    // Fired at 800 ms with m_ticks at 1, reached is 3 and the tick stands for 3 quarters; m_ticks
    // becomes 4, due at 1000 ms. The minimum of 1 covers a timer that fires slightly early.
    const qint64 quarters = std::max<qint64>(1, reached - m_ticks + 1);
    m_ticks += quarters;
    if (m_tick)
        m_tick(int(quarters));
    if (m_timer)
        arm();
}

void PZFrameTimerClock::suspend()
{
    if (m_timer)
        m_timer->stop();
}

void PZFrameTimerClock::resume()
{
    if (!m_timer)
        return;
    // The next tick at once, the pace counted from here.
    m_since.start();
    m_ticks = 0;
    arm();
}

void PZFrameTimerClock::cancel()
{
    m_timer.reset();
    m_tick = nullptr;
}
