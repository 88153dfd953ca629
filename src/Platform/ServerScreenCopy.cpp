#include "Platform/ServerScreenCopy.h"

#include "Platform/RootSharedMemory.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11Display.h"

#include <QCoreApplication>
#include <QSize>
#include <QThread>
#include <QTimer>
#include <X11/Xlib.h>
#include <algorithm>
#include <vector>

namespace {

// At most one for each screen a clip shades.
constexpr size_t kMostKept = 4;

struct KeptPixmap {
    QSize size;
    unsigned long pixmap = 0;
};

// The pixmaps of the last copies on the shared connection.
struct Kept {
    std::vector<KeptPixmap> pixmaps;
    // Counts the uses, so that a later one cancels the release.
    quint64 uses = 0;
    bool hooked = false;
};

Kept& kept()
{
    static Kept all;
    return all;
}

bool keepsPixmaps(const X11Display& connection)
{
    const QCoreApplication* application = QCoreApplication::instance();
    return connection.isShared() && application && QThread::currentThread() == application->thread();
}

void releaseKept()
{
    if (kept().pixmaps.empty())
        return;
    Display* dpy = X11Display::shared().display();
    for (const KeptPixmap& each : kept().pixmaps) {
        if (dpy)
            XFreePixmap(dpy, Pixmap(each.pixmap));
    }
    kept().pixmaps.clear();
    if (dpy)
        XFlush(dpy);
}

unsigned long takeKept(const QSize& size)
{
    std::vector<KeptPixmap>& pixmaps = kept().pixmaps;
    const auto found = std::find_if(pixmaps.begin(), pixmaps.end(), [&size](const KeptPixmap& each) { return each.size == size; });
    if (found == pixmaps.end())
        return 0;
    const unsigned long pixmap = found->pixmap;
    pixmaps.erase(found);
    ++kept().uses;
    return pixmap;
}

void keep(X11Display& connection, const QSize& size, unsigned long pixmap)
{
    Kept& all = kept();
    if (!all.hooked) {
        all.hooked = true;
        // The server frees them with the connection.
        connection.whenClosing([] { kept().pixmaps.clear(); });
    }
    if (all.pixmaps.size() >= kMostKept) {
        XFreePixmap(connection.display(), Pixmap(all.pixmaps.front().pixmap));
        all.pixmaps.erase(all.pixmaps.begin());
    }
    all.pixmaps.push_back({size, pixmap});
    const quint64 uses = ++all.uses;
    QTimer::singleShot(RootSharedMemory::kIdleMilliseconds, QCoreApplication::instance(), [uses] {
        if (kept().uses == uses)
            releaseKept();
    });
}

}  // namespace

ServerScreenCopy::ServerScreenCopy(const QRect& rect)
    : m_rect(rect)
{
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy || rect.isEmpty() || !connection.rootBounds().contains(rect))
        return;
    const Window root = connection.rootWindow();
    const int screen = DefaultScreen(dpy);
    Pixmap pixmap = keepsPixmaps(connection) ? Pixmap(takeKept(rect.size())) : None;
    if (pixmap == None)
        pixmap = XCreatePixmap(dpy, root, unsigned(rect.width()), unsigned(rect.height()), unsigned(DefaultDepth(dpy, screen)));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    const GC gc = XCreateGC(dpy, pixmap, GCSubwindowMode, &values);
    XCopyArea(dpy, root, pixmap, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()), 0, 0);
    XFreeGC(dpy, gc);
    // Synced: whatever covers the screen next, maybe through another
    // connection, must come after the copy.
    if (connection.takeErrorCount() != 0) {
        XFreePixmap(dpy, pixmap);
        connection.takeErrorCount();
        return;
    }
    m_pixmap = pixmap;
}

ServerScreenCopy::~ServerScreenCopy()
{
    if (!m_pixmap)
        return;
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy)
        return;
    if (keepsPixmaps(connection)) {
        keep(connection, m_rect.size(), m_pixmap);
        return;
    }
    XFreePixmap(dpy, Pixmap(m_pixmap));
    XFlush(dpy);
}

QImage ServerScreenCopy::picture(bool opaque) const
{
    if (!m_pixmap)
        return {};
    const QRect whole(QPoint(), m_rect.size());
    const QImage image = RootSharedMemory::grab(whole, opaque, m_pixmap);
    if (!image.isNull())
        return image;
    // Without shared memory, through the socket.
    return ScreenCapture::drawablePicture(m_pixmap, whole, opaque ? ScreenCapture::TopByte::Opaque : ScreenCapture::TopByte::AsServed);
}
