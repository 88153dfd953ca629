#pragma once
// Whether a StatusNotifierItem host runs on the session bus: a watcher that
// says a host has registered with it. Such a tray serves X11 and Wayland
// desktops alike.
#include <QDBusConnection>

class StatusNotifierHost {
public:
    static bool isRegistered(const QDBusConnection& bus = QDBusConnection::sessionBus());
};
