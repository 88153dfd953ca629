#pragma once
// Which kind of desktop session the program runs in; only the platform layer
// asks, and picks one back end per kind.
//
// On Wayland the windows still run through XWayland (main.cpp asks for the
// xcb platform, and replaces a QT_QPA_PLATFORM that names Wayland): Wayland
// gives a client no global positions and Debian 12 has no layer shell for Qt,
// so a native popover could not open by the tray icon nor a shade stand over a
// chosen screen, while an XWayland pop-up stands where it asks, over every
// window. What XWayland cannot do goes through the desktop portals: the
// Screenshot portal gives the shades their picture, the GlobalShortcuts portal
// binds the hot keys, and the recorder asks the ScreenCast portal before its
// selection and takes frames from its stream. ScreenCapture answers
// "unavailable" there, as its pictures would be black. The tray is either host
// on both: an XEmbed tray or a StatusNotifierItem host.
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
