/*
 * Keeps the Xlib connections, one shared and one for each thread that asks, and opens each at its
 * first display() call. Failed requests are counted instead of ending the process. That count is
 * common to all connections, so takeErrorCount() on one also collects and clears the errors of the
 * others. Without a server the queries answer 0, false or an empty rectangle.
 */
#include "Platform/X11Display.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <atomic>

namespace {

std::atomic<int> errorCount{0};
thread_local X11Display* threadDisplay = nullptr;

// Xlib's default handler ends the process; a vanished window is routine here.
int countError(Display*, XErrorEvent*)
{
    ++errorCount;
    return 0;
}

}  // namespace

X11Display& X11Display::shared()
{
    static X11Display instance;
    return instance;
}

X11Display& X11Display::current()
{
    return threadDisplay ? *threadDisplay : shared();
}

void X11Display::openForThisThread()
{
    // A second call keeps the connection the thread already holds. The thread must call
    // closeForThisThread() itself, as nothing else deletes the object.
    if (!threadDisplay)
        threadDisplay = new X11Display;
}

void X11Display::closeForThisThread()
{
    delete threadDisplay;
    threadDisplay = nullptr;
}

X11Display::~X11Display()
{
    close();
}

void X11Display::whenClosing(std::function<void()> closing)
{
    m_closing.push_back(std::move(closing));
}

void X11Display::close()
{
    // The list is moved out first, so a callback that registers another does not change the vector
    // being walked. The callbacks run while the connection is still open.
    auto closing = std::move(m_closing);
    m_closing.clear();
    for (const auto& each : closing)
        each();
    if (m_display)
        XCloseDisplay(m_display);
    // A second close() finds null and does nothing. m_tried is not reset, so a connection once
    // tried is not reopened.
    m_display = nullptr;
}

_XDisplay* X11Display::display()
{
    if (m_tried)
        return m_display;
    // Set before the attempt, so a failure is neither retried nor logged again.
    m_tried = true;
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        qWarning("no X11 display: screen images and the window list are unavailable");
        return nullptr;
    }
    XSetErrorHandler(countError);
    // Closed with the application, while its X server is surely still there.
    if (isShared() && QCoreApplication::instance())
        qAddPostRoutine([] { X11Display::shared().close(); });
    return m_display;
}

unsigned long X11Display::rootWindow()
{
    Display* dpy = display();
    return dpy ? DefaultRootWindow(dpy) : 0;
}

QRect X11Display::rootBounds()
{
    Display* dpy = display();
    if (!dpy)
        return {};
    const int screen = DefaultScreen(dpy);
    return QRect(0, 0, DisplayWidth(dpy, screen), DisplayHeight(dpy, screen));
}

bool X11Display::hasComposite()
{
    if (m_composite >= 0)
        return m_composite == 1;
    Display* dpy = display();
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    // The answer is kept: -1 means not asked yet, 0 no, 1 yes. Version 0.4 passes the test below,
    // 0.1 does not.
    m_composite = 0;
    if (dpy && XCompositeQueryExtension(dpy, &eventBase, &errorBase) && XCompositeQueryVersion(dpy, &major, &minor)
        && (major > 0 || minor >= 2))
        m_composite = 1;
    return m_composite == 1;
}

int X11Display::takeErrorCount()
{
    // Errors arrive asynchronously; the sync brings in those of requests still under way before
    // the count is read.
    if (m_display)
        XSync(m_display, False);
    return errorCount.exchange(0);
}

unsigned long X11Display::activeWindow()
{
    Display* dpy = display();
    if (!dpy)
        return 0;
    const Atom property = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    if (XGetWindowProperty(dpy, rootWindow(), property, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1)
        window = *reinterpret_cast<unsigned long*>(data);
    if (data)
        XFree(data);
    return window;
}

bool X11Display::hasTrayHost()
{
    Display* dpy = display();
    if (!dpy)
        return false;
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(dpy));
    const Atom selection = XInternAtom(dpy, name.constData(), False);
    return XGetSelectionOwner(dpy, selection) != None;
}
