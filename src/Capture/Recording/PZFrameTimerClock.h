#pragma once
// A tick every quarter second on the thread that starts it, kept to a steady
// pace: a late tick makes the next one sooner, so the picture clock keeps up
// with the sound over a long recording.
#include "Capture/Recording/PZCaptureClock.h"

#include <QElapsedTimer>
#include <memory>

class QTimer;

class PZFrameTimerClock : public PZCaptureClock {
public:
    PZFrameTimerClock();
    ~PZFrameTimerClock() override;

    void start(std::function<void()> tick) override;
    void suspend() override;
    void resume() override;
    void cancel() override;

private:
    void fire();
    void arm();

    std::function<void()> m_tick;
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_since;
    qint64 m_ticks = 0;
};
