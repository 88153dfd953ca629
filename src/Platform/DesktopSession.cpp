#include "Platform/DesktopSession.h"

#include <QtGlobal>

DesktopSession::Kind DesktopSession::kindFrom(const QString& sessionType, const QString& waylandDisplay)
{
    const QString type = sessionType.trimmed().toLower();
    if (type == QLatin1String("wayland"))
        return Kind::Wayland;
    if (type == QLatin1String("x11"))
        return Kind::X11;
    return waylandDisplay.trimmed().isEmpty() ? Kind::X11 : Kind::Wayland;
}

DesktopSession::Kind DesktopSession::current()
{
    return kindFrom(qEnvironmentVariable("XDG_SESSION_TYPE"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}
