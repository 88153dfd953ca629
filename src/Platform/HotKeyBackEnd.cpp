/*
 * Chooses the back end by session kind when asked; the parent, when given, owns the new object.
 */
#include "Platform/HotKeyBackEnd.h"

#include "Platform/DesktopSession.h"
#include "Platform/PortalHotKeys.h"
#include "Platform/X11HotKeys.h"

HotKeyBackEnd* HotKeyBackEnd::forSession(QObject* parent)
{
    if (DesktopSession::isWayland())
        return new PortalHotKeys(parent);
    return new X11HotKeys(parent);
}

QString HotKeyBackEnd::unavailableError(const QString&) const
{
    return m_reason;
}
