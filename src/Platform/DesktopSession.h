#pragma once
// Which kind of desktop session the program runs in. The windows go through
// XWayland on either (see ARCHITECTURE.md); what a Wayland session does not
// let an X client do (read the screen, grab keys, record) goes through the
// desktop portals instead.
#include <QByteArray>
#include <QString>

class DesktopSession {
public:
    enum class Kind { X11,
                      Wayland };

    // XDG_SESSION_TYPE when it names X11 or Wayland, else whether a Wayland
    // display is given.
    static Kind kindFrom(const QString& sessionType, const QString& waylandDisplay);
    // From this process's environment.
    static Kind current();
    static bool isWayland() { return current() == Kind::Wayland; }
    // The Qt platform to run on for QT_QPA_PLATFORM's value: XWayland's "xcb"
    // for none and for any that names Wayland (its windows have no global
    // positions); any other (offscreen, a test's) as given.
    static QByteArray qtPlatformFor(const QByteArray& requested);
};
