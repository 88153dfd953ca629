/*
 * Builds a new source at each call, portal-based under Wayland, otherwise X11; without a parent
 * the caller must delete it.
 */
#include "Platform/ScreenPictureSource.h"

#include "Platform/DesktopSession.h"
#include "Platform/PortalScreenPictureSource.h"
#include "Platform/X11ScreenPictureSource.h"

ScreenPictureSource* ScreenPictureSource::forSession(QObject* parent)
{
    if (DesktopSession::isWayland())
        return new PortalScreenPictureSource(parent);
    return new X11ScreenPictureSource(parent);
}
