/*
 * Picks X11 stacking, or none in a Wayland session or when Qt has no X connection.
 */
#include "Platform/WindowStacking.h"

#include "Platform/DesktopSession.h"
#include "Platform/WindowSystem.h"
#include "Platform/X11WindowStacking.h"

std::unique_ptr<WindowStacking> WindowStacking::forSession()
{
    if (DesktopSession::isWayland() || !WindowSystem::qtConnection())
        return nullptr;
    return std::make_unique<X11WindowStacking>();
}
