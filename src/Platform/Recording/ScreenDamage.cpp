/*
 * Asks the X server to report drawing anywhere on the root window and calls back when a report
 * touches the watched rectangle. start() creates the damage object and a notifier on the
 * connection's socket; the notifier runs drain(), which empties the event queue and makes at most
 * one call however many reports were waiting.
 */
#include "Platform/Recording/ScreenDamage.h"

#include "Platform/SystemLibrary.h"
#include "Platform/X11Display.h"

#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

// The damage extension's library is loaded with the first recording, not by
// every start.
struct DamageLibrary {
    Bool (*queryExtension)(Display*, int*, int*) = nullptr;
    Damage (*create)(Display*, Drawable, int) = nullptr;
    void (*destroy)(Display*, Damage) = nullptr;
};

const DamageLibrary& damageLibrary()
{
    static const DamageLibrary loaded = [] {
        DamageLibrary symbols;
        const SystemLibrary library("libXdamage.so.1");
        if (library.bind(symbols.queryExtension, "XDamageQueryExtension") && library.bind(symbols.create, "XDamageCreate")
            && library.bind(symbols.destroy, "XDamageDestroy"))
            return symbols;
        // All or nothing: one missing name gives back an empty set, so start() need only test
        // queryExtension to know that create and destroy are there too.
        return DamageLibrary();
    }();
    return loaded;
}

}  // namespace

ScreenDamage::ScreenDamage() = default;

ScreenDamage::~ScreenDamage()
{
    stop();
}

bool ScreenDamage::start(const QRect& rect, std::function<void()> changed)
{
    Display* dpy = X11Display::current().display();
    int errorBase = 0;
    const DamageLibrary& library = damageLibrary();
    if (!dpy || !library.queryExtension || !library.queryExtension(dpy, &m_eventBase, &errorBase))
        return false;
    m_rect = rect;
    m_changed = std::move(changed);
    m_damage = library.create(dpy, X11Display::current().rootWindow(), XDamageReportRawRectangles);
    XFlush(dpy);
    if (X11Display::current().takeErrorCount() != 0 || !m_damage) {
        m_damage = 0;
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { drain(); });
    return true;
}

void ScreenDamage::drain()
{
    Display* dpy = X11Display::current().display();
    if (!dpy || !m_damage)
        return;
    bool changed = false;
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        // Extension event numbers are assigned by the server, hence the base found in start().
        // Events of other kinds are taken off the queue and dropped.
        if (event.type != m_eventBase + XDamageNotify)
            continue;
        const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&event);
        const QRect area(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
        // Both rectangles are in root coordinates. For a watched 100 by 100 at the origin, damage
        // starting at x 100 does not count, while damage starting at x 99 in the same rows does.
        changed = changed || area.intersects(m_rect);
    }
    if (changed && m_changed)
        m_changed();
}

void ScreenDamage::stop()
{
    // The notifier goes first, so no further drain() is triggered by the socket.
    m_notifier.reset();
    if (m_damage) {
        if (Display* dpy = X11Display::current().display()) {
            damageLibrary().destroy(dpy, m_damage);
            // Waits for the server to handle the destroy, so that an error from it is counted now
            // and discarded below, not blamed on a later request.
            XSync(dpy, False);
            X11Display::current().takeErrorCount();
        }
    }
    m_damage = 0;
    m_changed = nullptr;
}
