#pragma once
// Word of screen changes inside one rectangle, through the X DAMAGE extension
// on the calling thread's X connection (see X11Display::current()). Lives on
// that thread, which must run an event loop.
#include <QRect>
#include <functional>
#include <memory>

class QSocketNotifier;

class ScreenDamage {
public:
    ScreenDamage();
    ~ScreenDamage();
    ScreenDamage(const ScreenDamage&) = delete;
    ScreenDamage& operator=(const ScreenDamage&) = delete;

    // False when the server has no DAMAGE.
    bool start(const QRect& rect, std::function<void()> changed);
    void stop();
    // Reads the events other requests on the connection left queued.
    void drain();

private:
    QRect m_rect;
    std::function<void()> m_changed;
    std::unique_ptr<QSocketNotifier> m_notifier;
    unsigned long m_damage = 0;
    int m_eventBase = 0;
};
