#pragma once
// The frame timer: a tick every quarter second. The engine calls it on its
// video queue; ticks may come from any thread and never while suspended. Each
// tick tells how many quarters it stands for: 1, or more when it comes late.
#include <functional>

class PZCaptureClock {
public:
    virtual ~PZCaptureClock() = default;
    virtual void start(std::function<void(int quarters)> tick) = 0;
    virtual void suspend() = 0;
    // The next tick comes at once, then every quarter second.
    virtual void resume() = 0;
    // No tick after it returns.
    virtual void cancel() = 0;
};
