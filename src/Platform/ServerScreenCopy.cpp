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
    bool widened = false;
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

// An X server on glibc's allocator gives the free top of its heap back to
// the system once it grows past twice the largest block the server has
// unmapped, and takes it again a page at a time. A clip lets go of two
// screens' worth together, this copy and its shade window's backing pixmap
// (which the window never draws into): just past that mark, so after every
// clip the server gave both back and wrote the next clip's copy into fresh
// pages, where a program showing one copy reuses it. A pixmap just under
// 32 MiB, the largest block whose unmapping moves the mark, made and freed
// once and never drawn (the server touches none of its pages), moves the
// mark to 64 MiB: the server then keeps a clip's freed memory for the next.
void widenServerHeap(Display* dpy, Window root, int depth)
{
    if (kept().widened)
        return;
    kept().widened = true;
    constexpr unsigned kWidth = 4096;
    // 4 bytes a pixel, a page and the pixmap's header left below 32 MiB.
    constexpr unsigned kHeight = (32u * 1024 * 1024 - 8192) / (kWidth * 4);
    const Pixmap wide = XCreatePixmap(dpy, root, kWidth, kHeight, unsigned(depth));
    XFreePixmap(dpy, wide);
}

}  // namespace

ServerScreenCopy::ServerScreenCopy(const QRect& rect, Wait wait)
    : m_rect(rect)
{
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy || rect.isEmpty() || !connection.rootBounds().contains(rect))
        return;
    const Window root = connection.rootWindow();
    const int screen = DefaultScreen(dpy);
    const bool keeps = keepsPixmaps(connection);
    if (keeps)
        widenServerHeap(dpy, root, DefaultDepth(dpy, screen));
    Pixmap pixmap = keeps ? Pixmap(takeKept(rect.size())) : None;
    if (pixmap == None)
        pixmap = XCreatePixmap(dpy, root, unsigned(rect.width()), unsigned(rect.height()), unsigned(DefaultDepth(dpy, screen)));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    const GC gc = XCreateGC(dpy, pixmap, GCSubwindowMode, &values);
    XCopyArea(dpy, root, pixmap, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()), 0, 0);
    XFreeGC(dpy, gc);
    m_pixmap = pixmap;
    if (wait == Wait::Now)
        finish();
    else
        XFlush(dpy);
}

bool ServerScreenCopy::finish()
{
    if (m_finished || !m_pixmap)
        return m_pixmap != 0;
    m_finished = true;
    X11Display& connection = X11Display::current();
    // Synced: whatever covers the screen next, maybe through another
    // connection, must come after the copy.
    if (connection.takeErrorCount() != 0) {
        XFreePixmap(connection.display(), Pixmap(m_pixmap));
        m_pixmap = 0;
        connection.takeErrorCount();
    }
    return m_pixmap != 0;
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

QImage ServerScreenCopy::pictureOf(const QRect& part) const
{
    if (!m_pixmap || !QRect(QPoint(), m_rect.size()).contains(part))
        return {};
    return ScreenCapture::drawablePicture(m_pixmap, part, ScreenCapture::TopByte::AsServed);
}
