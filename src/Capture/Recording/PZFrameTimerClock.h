#pragma once
// A tick every quarter second on the thread that starts it, kept to a steady
// pace: a late tick stands for every quarter it missed and the next one comes
// on time, so the picture clock keeps to the sound on a busy machine.
#include "Capture/Recording/PZCaptureClock.h"

#include <QElapsedTimer>
#include <memory>

class QTimer;

class PZFrameTimerClock : public PZCaptureClock {
public:
    PZFrameTimerClock();
    ~PZFrameTimerClock() override;

    void start(std::function<void(int quarters)> tick) override;
    void suspend() override;
    void resume() override;
    void cancel() override;

private:
    void fire();
    void arm();

    std::function<void(int)> m_tick;
    std::unique_ptr<QTimer> m_timer;
    QElapsedTimer m_since;
    qint64 m_ticks = 0;  // the quarters told since m_since
};
