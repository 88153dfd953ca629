/*
 * Asks the X server for the pointer relative to the root window; there is no position without a
 * display or when the pointer is on another X screen.
 */
#include "Platform/Recording/PointerLocation.h"

#include "Platform/X11Display.h"

#include <X11/Xlib.h>

std::optional<QPoint> PointerLocation::current()
{
    Display* dpy = X11Display::current().display();
    if (!dpy)
        return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, X11Display::current().rootWindow(), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return std::nullopt;
    return QPoint(rootX, rootY);
}
