/*
 * Works out the session kind from the environment at each request, with nothing cached, and
 * separately maps the requested Qt platform to the one to run on.
 */
#include "Platform/DesktopSession.h"

#include <QList>
#include <QtGlobal>

DesktopSession::Kind DesktopSession::kindFrom(const QString& sessionType, const QString& waylandDisplay)
{
    const QString type = sessionType.trimmed().toLower();
    if (type == QLatin1String("wayland"))
        return Kind::Wayland;
    if (type == QLatin1String("x11"))
        return Kind::X11;
    // Reached for an empty or other type such as "tty": a non-blank Wayland display decides, and
    // without one X11 is assumed.
    return waylandDisplay.trimmed().isEmpty() ? Kind::X11 : Kind::Wayland;
}

DesktopSession::Kind DesktopSession::current()
{
    return kindFrom(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QByteArray DesktopSession::qtPlatformFor(const QByteArray& requested)
{
    // A list ("wayland;xcb") is tried in order: any Wayland entry in it counts.
    for (const QByteArray& entry : requested.split(';')) {
        if (entry.trimmed().toLower().startsWith("wayland"))
            return QByteArrayLiteral("xcb");
    }
    return requested.trimmed().isEmpty() ? QByteArrayLiteral("xcb") : requested;
}
