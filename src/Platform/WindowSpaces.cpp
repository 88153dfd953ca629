/*
 * Marks a window as belonging to every virtual desktop and reads the marks back. Two properties
 * carry them, the desktop number and the sticky state. They are written straight onto the window,
 * and once it is visible they are also sent to the root as requests. All of this runs on the
 * shared X connection, not Qt's, and gives up when Qt is not on xcb.
 */
#include "Platform/WindowSpaces.h"

#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;
constexpr long kStateAdd = 1;

Atom atom(Display* dpy, const char* name)
{
    return XInternAtom(dpy, name, False);
}

QList<Atom> stateAtoms(Display* dpy, Window window)
{
    QList<Atom> atoms;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, window, atom(dpy, "_NET_WM_STATE"), 0, 1024, False, XA_ATOM, &type, &format, &count,
                           &remaining, &data)
            == Success
        && data) {
        if (type == XA_ATOM && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                atoms.append(reinterpret_cast<Atom*>(data)[i]);
        XFree(data);
    }
    return atoms;
}

// The redirect and notify masks on the root are what bring the message to the window manager;
// `window` names the window it is about.
void sendToRoot(Display* dpy, Window window, Atom message, long a0, long a1)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    event.xclient.data.l[0] = a0;
    event.xclient.data.l[1] = a1;
    event.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

Display* x11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return X11Display::shared().display();
}

}  // namespace

namespace WindowSpaces {

bool showOnEveryDesktop(QWidget* widget)
{
    Display* dpy = x11();
    if (!dpy || !widget)
        return false;
    const Window window = Window(widget->winId());
    const Atom desktop = atom(dpy, "_NET_WM_DESKTOP");
    const Atom state = atom(dpy, "_NET_WM_STATE");
    const Atom sticky = atom(dpy, "_NET_WM_STATE_STICKY");
    // Read at the first map: the window manager's choice and Qt's own states
    // are added to what is set here.
    const unsigned long all = kAllDesktops;
    // Xlib takes items of format 32 as longs, so `all` must be an unsigned long although 32 bits
    // are sent.
    XChangeProperty(dpy, window, desktop, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&all), 1);
    // The write below replaces the whole list, so the states already there are read first and
    // kept.
    QList<Atom> atoms = stateAtoms(dpy, window);
    if (!atoms.contains(sticky)) {
        atoms.append(sticky);
        XChangeProperty(dpy, window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.constData()), int(atoms.size()));
    }
    // A window already shown is the window manager's to change.
    if (widget->isVisible()) {
        sendToRoot(dpy, window, desktop, long(kAllDesktops), 0);
        sendToRoot(dpy, window, state, kStateAdd, long(sticky));
    }
    // The server keeps no order between this connection and Qt's. The round trip has the
    // properties in place before the caller goes on to show the window.
    XSync(dpy, False);
    return true;
}

bool isOnEveryDesktop(WId id)
{
    Display* dpy = x11();
    if (!dpy || !id)
        return false;
    const Window window = Window(id);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool allDesktops = false;
    if (XGetWindowProperty(dpy, window, atom(dpy, "_NET_WM_DESKTOP"), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data)
            == Success
        && data) {
        // Xlib may sign-extend a 32-bit item into a 64-bit long, so 0xFFFFFFFF can arrive with all
        // 64 bits set; the mask makes both forms equal.
        allDesktops = type == XA_CARDINAL && format == 32 && count == 1
            && (*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFFul) == kAllDesktops;
        XFree(data);
    }
    return allDesktops && stateAtoms(dpy, window).contains(atom(dpy, "_NET_WM_STATE_STICKY"));
}

}  // namespace WindowSpaces
