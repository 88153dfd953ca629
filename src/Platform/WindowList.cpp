/*
 * Turns the X server's window tree into descriptions of the top-level windows. Both listings share
 * one walk over the root's children, which finds the client window inside each frame, then reads
 * geometry from the frame and process id and opacity from the client. Looking up a number walks
 * the whole list again, so the answer holds for the moment of the call. The walk uses the calling
 * thread's own connection if it has one.
 */
#include "Platform/WindowList.h"

#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QThread>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <unistd.h>

namespace {

Atom atom(Display* dpy, const char* name)
{
    return XInternAtom(dpy, name, False);
}

std::optional<unsigned long> cardinalProperty(Display* dpy, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item. Xlib hands such items back as longs, whatever the size of a long,
    // hence the cast below.
    if (XGetWindowProperty(dpy, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<unsigned long> value;
    if (type == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

bool hasProperty(Display* dpy, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // A length of zero fetches no value; the type alone answers, being None when the property does
    // not exist.
    if (XGetWindowProperty(dpy, window, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &remaining,
                           &data)
        != Success)
        return false;
    if (data)
        XFree(data);
    return type != 0;
}

// The window an application made inside a window manager's frame: the first
// window below `frame` that carries WM_STATE, else the frame itself.
Window clientOf(Display* dpy, Window frame, Atom wmState, int depth = 0)
{
    if (hasProperty(dpy, frame, wmState))
        return frame;
    // Windows at depth 3 were still tested above but are not descended into, which limits the
    // round trips. Zero means nothing was found on this branch.
    if (depth >= 3)
        return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, frame, &root, &parent, &children, &count)) {
        // Children come bottom to top, so counting down tries the topmost first, and the first hit
        // ends the loop.
        for (unsigned int i = count; i-- > 0 && !found;)
            found = clientOf(dpy, children[i], wmState, depth + 1);
        if (children)
            XFree(children);
    }
    // Only the outermost call falls back to the frame. If a nested one did, its parent would take
    // an unrelated child for the client.
    return depth == 0 && !found ? frame : found;
}

std::optional<WindowDescription> describeTopLevel(Display* dpy, Window frame)
{
    XWindowAttributes attributes;
    // The call fails when the window has vanished since the tree was read.
    if (!XGetWindowAttributes(dpy, frame, &attributes) || attributes.c_class == InputOnly)
        return std::nullopt;
    const Window client = clientOf(dpy, frame, atom(dpy, "WM_STATE"));
    WindowDescription window;
    window.number = quint32(client);
    window.frame = quint32(frame);
    // X gives width and height without the border, while x and y are the border's outer corner: a
    // width of 100 with a border of 2 spans 104.
    window.bounds = QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                          attributes.height + 2 * attributes.border_width);
    window.onScreen = attributes.map_state == IsViewable;
    window.depth = attributes.depth;
    if (const auto pid = cardinalProperty(dpy, client, atom(dpy, "_NET_WM_PID")))
        window.ownerPid = qint64(*pid);
    // The full 32-bit value is opaque, and 0x80000000 gives about 0.5. Without the property alpha
    // stays 1.0.
    if (const auto opacity = cardinalProperty(dpy, client, atom(dpy, "_NET_WM_WINDOW_OPACITY")))
        window.alpha = qreal(*opacity & 0xffffffffUL) / 0xffffffffUL;
    return window;
}

QList<WindowDescription> topLevels(bool onScreenOnly)
{
    QList<WindowDescription> windows;
    Display* dpy = X11Display::current().display();
    if (!dpy)
        return windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, X11Display::current().rootWindow(), &root, &parent, &children, &count))
        return windows;
    // The tree lists the root's children bottom to top.
    for (unsigned int i = count; i-- > 0;) {
        const auto window = describeTopLevel(dpy, children[i]);
        if (window && (!onScreenOnly || window->onScreen))
            windows.append(*window);
    }
    if (children)
        XFree(children);
    // Windows that vanished during the walk leave errors behind; clearing them keeps them out of
    // the next caller's count.
    X11Display::current().takeErrorCount();
    return windows;
}

}  // namespace

QList<WindowDescription> WindowList::onScreenWindows()
{
    return topLevels(true);
}

QList<WindowDescription> WindowList::allWindows()
{
    return topLevels(false);
}

std::optional<WindowDescription> WindowList::describe(quint32 number)
{
    if (number == 0)
        return std::nullopt;
    const QList<WindowDescription> windows = allWindows();
    const auto it = std::find_if(windows.begin(), windows.end(), [number](const WindowDescription& window) {
        return window.number == number || window.frame == number;
    });
    if (it == windows.end())
        return std::nullopt;
    return *it;
}

bool WindowList::isOwnWindow(const WindowDescription& window)
{
    if (window.ownerPid == qint64(getpid()))
        return true;
    // Qt's window list is for its own thread to read.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !qApp
        || QThread::currentThread() != qApp->thread())
        return false;
    const QList<QWindow*> ours = QGuiApplication::allWindows();
    return std::any_of(ours.begin(), ours.end(), [&window](QWindow* ourWindow) {
        // winId() would create a native window for one that has none yet, so those are passed
        // over.
        if (!ourWindow->handle())
            return false;
        const quint32 id = quint32(ourWindow->winId());
        return id == window.number || id == window.frame;
    });
}
