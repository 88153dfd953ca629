/*
 * Answers for the shades whether a screen is on Qt's primary desktop and whether an X11 compositor
 * runs there, and sends focus and sync requests over Qt's own xcb connection. Without an X11
 * connection, the calls return false or do nothing.
 */
#include "Capture/Shades/PZWindowSystem.h"

#include "Platform/DesktopSession.h"
#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>

bool PZWindowSystem::isOnCaptureRoot(const QScreen* screen)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return screen && primary && primary->virtualSiblings().contains(const_cast<QScreen*>(screen));
}

bool PZWindowSystem::hasCompositor(const QScreen* screen)
{
    // Under XWayland the compositor blends our windows, but the shades paint
    // the portal's picture so that the clip is cut from what they show.
    if (!isOnCaptureRoot(screen) || DesktopSession::isWayland())
        return false;
    Display* dpy = X11Display::shared().display();
    if (!dpy)
        return false;
    // For screen 0 the name is "_NET_WM_CM_S0", the selection a running compositing manager owns;
    // no owner means no compositor.
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(dpy));
    const Atom atom = XInternAtom(dpy, name, False);
    return atom != None && XGetSelectionOwner(dpy, atom) != None;
}

void PZWindowSystem::sync()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    // The server handles requests in order, so this reply proves that everything sent before it
    // was processed. The caller owns the reply and must free it.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void PZWindowSystem::setInputFocus(unsigned long window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window)
        return;
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    // xcb only queues the request; the flush sends it now.
    xcb_flush(x11->connection());
}
