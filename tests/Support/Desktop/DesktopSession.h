#pragma once
// A desktop of the test's own: an X server, a tray host on it, a private
// session bus with gnome-keyring's secret service and the accessibility bus,
// and a sound server, so the application runs as on a user's desktop without
// meeting any other test. start() points DISPLAY, DBUS_SESSION_BUS_ADDRESS,
// PULSE_SERVER, HOME and the XDG folders of this process at it.
#include "Support/Desktop/SoundSink.h"
#include "Support/PrivateKeyring.h"
#include "Support/SpawnedServer.h"

#include <QProcess>
#include <QRect>
#include <QString>

class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    bool start(QString* error);

    QString display() const;
    QString busAddress() const;
    // Where the tray host sits on the screen.
    QRect trayArea() const { return m_trayArea; }
    SoundSink& sound() { return m_sound; }

private:
    bool startAccessibilityBus(QString* error);
    bool startTray(QString* error);

    SpawnedServer m_display;
    PrivateKeyring m_keyring;
    SoundSink m_sound;
    QProcess m_accessibility;
    QProcess m_tray;
    QRect m_trayArea;
};
