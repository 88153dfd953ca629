#include "Platform/ServerScreenCopy.h"

#include "Platform/RootSharedMemory.h"
#include "Platform/X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstring>

ServerScreenCopy::ServerScreenCopy(const QRect& rect)
    : m_rect(rect)
{
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy || rect.isEmpty() || !connection.rootBounds().contains(rect))
        return;
    const Window root = connection.rootWindow();
    const int screen = DefaultScreen(dpy);
    const Pixmap pixmap = XCreatePixmap(dpy, root, unsigned(rect.width()), unsigned(rect.height()),
                                        unsigned(DefaultDepth(dpy, screen)));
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
    if (Display* dpy = connection.display()) {
        XFreePixmap(dpy, Pixmap(m_pixmap));
        XFlush(dpy);
    }
}

QImage ServerScreenCopy::picture(bool opaque) const
{
    if (!m_pixmap)
        return {};
    const QRect whole(QPoint(), m_rect.size());
    QImage image = RootSharedMemory::grab(whole, opaque, m_pixmap);
    if (!image.isNull())
        return image;
    // Without shared memory, through the socket.
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    XImage* served = dpy ? XGetImage(dpy, Pixmap(m_pixmap), 0, 0, unsigned(whole.width()), unsigned(whole.height()), AllPlanes, ZPixmap)
                         : nullptr;
    connection.takeErrorCount();
    if (!served)
        return {};
    if (served->bits_per_pixel == 32 && served->byte_order == LSBFirst && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        image = QImage(whole.size(), QImage::Format_RGB32);
        for (int y = 0; y < whole.height(); ++y) {
            auto* target = reinterpret_cast<quint32*>(image.scanLine(y));
            const auto* source = reinterpret_cast<const quint32*>(served->data + qsizetype(y) * served->bytes_per_line);
            if (opaque)
                RootSharedMemory::copyOpaque(target, source, whole.width());
            else
                std::memcpy(target, source, size_t(whole.width()) * 4);
        }
    }
    XDestroyImage(served);
    return image;
}
