#include "Platform/ScreenCapture.h"

#include "Platform/DesktopSession.h"
#include "Platform/RootSharedMemory.h"
#include "Platform/WindowList.h"
#include "Platform/X11Display.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QtGlobal>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <cstring>

namespace {

// Clients repaint what the redirection or a hidden window uncovered; give them this long.
constexpr int kRepaintMilliseconds = 150;

int maskShift(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    const unsigned long value = (pixel & mask) >> maskShift(mask);
    const unsigned long maximum = mask >> maskShift(mask);
    return int(value * 255 / maximum);
}

// Unless `opaque`, a direct image's top byte is kept as served (with alpha, it is the alpha).
QImage imageFromXImage(XImage* image, bool withAlpha, bool opaque = true)
{
    // Images of pixmaps carry no visual, hence no masks: take the usual TrueColor ones.
    if (!image->red_mask && !image->green_mask && !image->blue_mask && image->depth >= 24) {
        image->red_mask = 0xff0000;
        image->green_mask = 0xff00;
        image->blue_mask = 0xff;
    }
    const QImage::Format format = withAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage result(image->width, image->height, format);
    if (RootSharedMemory::isDirect(image)) {
        // A 4K screen is 33 MB: copy whole rows, and set the unused top byte
        // of opaque pixels sixteen bytes at a time.
        const int width = image->width;
        const int height = image->height;
        const qsizetype sourceStride = image->bytes_per_line;
        const qsizetype targetStride = result.bytesPerLine();
        const char* sourceBits = image->data;
        uchar* targetBits = result.bits();
        for (int y = 0; y < height; ++y) {
            const auto* source = reinterpret_cast<const quint32*>(sourceBits + y * sourceStride);
            auto* target = reinterpret_cast<quint32*>(targetBits + y * targetStride);
            if (withAlpha || !opaque)
                std::memcpy(target, source, size_t(width) * 4);
            else
                RootSharedMemory::copyOpaque(target, source, width);
        }
        return result;
    }
    for (int y = 0; y < image->height; ++y) {
        auto* target = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image->width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            target[x] = qRgb(channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                             channel(pixel, image->blue_mask));
        }
    }
    return result;
}

QImage getImage(Display* dpy, Drawable drawable, const QRect& rect, bool withAlpha, bool opaque = true)
{
    XImage* image = XGetImage(dpy, drawable, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()),
                              AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage result = imageFromXImage(image, withAlpha, opaque);
    XDestroyImage(image);
    return result;
}

// The picture a wallpaper setter made the root's background, as it names it
// for the clients that draw the desktop themselves; None when none is named.
Pixmap rootBackground(Display* dpy, Window root)
{
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const Atom atom = XInternAtom(dpy, name, True);
        if (atom == None)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, root, atom, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after, &data) != Success)
            continue;
        Pixmap pixmap = None;
        if (data && type == XA_PIXMAP && format == 32 && count == 1)
            pixmap = Pixmap(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        if (pixmap != None)
            return pixmap;
    }
    return None;
}

// Paints the root's background over `area` (root coordinates): our windows
// left out uncover the desktop, not black.
void paintRootBackground(QPainter& painter, Display* dpy, Window root, const QRect& area)
{
    const Pixmap pixmap = rootBackground(dpy, root);
    if (pixmap == None)
        return;
    Window ignored = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    if (!XGetGeometry(dpy, pixmap, &ignored, &x, &y, &width, &height, &border, &depth) || width == 0 || height == 0) {
        X11Display::current().takeErrorCount();
        return;
    }
    const QRect tile(0, 0, int(width), int(height));
    if (tile.contains(area)) {
        // The usual wallpaper, as large as the screen: only the part needed.
        const QImage part = getImage(dpy, pixmap, area, false);
        if (X11Display::current().takeErrorCount() == 0 && !part.isNull())
            painter.drawImage(area.topLeft(), part);
        return;
    }
    // A smaller picture tiles the root from its corner.
    const QImage whole = getImage(dpy, pixmap, tile, false);
    if (X11Display::current().takeErrorCount() == 0 && !whole.isNull())
        painter.fillRect(area, QBrush(whole));
}

// What `window` covers of the screen (global): its frame's shape, which a
// window manager takes from a shaped client. A recorder's shade spans the
// screen but for the selection: by its bounds it would hide all of it.
QRegion coveredRegion(Display* dpy, const WindowDescription& window)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase))
        return QRegion(window.bounds);
    int count = 0;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(dpy, Window(window.frame), ShapeBounding, &count, &ordering);
    Window child = None;
    int originX = 0;
    int originY = 0;
    const bool placed = XTranslateCoordinates(dpy, Window(window.frame), X11Display::current().rootWindow(), 0, 0,
                                              &originX, &originY, &child);
    if (X11Display::current().takeErrorCount() != 0 || !rectangles || !placed) {
        if (rectangles)
            XFree(rectangles);
        return QRegion(window.bounds);
    }
    QRegion region;
    for (int i = 0; i < count; ++i)
        region += QRect(originX + rectangles[i].x, originY + rectangles[i].y, rectangles[i].width, rectangles[i].height);
    XFree(rectangles);
    return region & window.bounds;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

ScreenCapture& ScreenCapture::shared()
{
    static ScreenCapture instance;
    return instance;
}

ScreenCapture& ScreenCapture::current()
{
    if (X11Display::current().isShared())
        return shared();
    thread_local ScreenCapture own;
    return own;
}

QImage ScreenCapture::drawablePicture(unsigned long drawable, const QRect& rect, TopByte topByte)
{
    X11Display& connection = X11Display::current();
    Display* dpy = connection.display();
    if (!dpy || !drawable || rect.isEmpty())
        return {};
    const QImage image = getImage(dpy, Drawable(drawable), rect, false, topByte == TopByte::Opaque);
    connection.takeErrorCount();
    return image;
}

int ScreenCapture::idleMemoryMilliseconds()
{
    return RootSharedMemory::kIdleMilliseconds;
}

bool ScreenCapture::isAvailable()
{
    // In a Wayland session the X server is XWayland, which holds only the X
    // clients' windows: its picture of the screen would be black elsewhere.
    return !DesktopSession::isWayland() && X11Display::current().display() != nullptr;
}

bool ScreenCapture::hasComposite()
{
    return X11Display::current().hasComposite();
}

void ScreenCapture::prepare()
{
    if (m_redirected || !hasComposite())
        return;
    Display* dpy = X11Display::current().display();
    // Automatic redirection leaves the screen as it was (the server still draws
    // it) and may live beside a compositing manager's manual one.
    XCompositeRedirectSubwindows(dpy, X11Display::current().rootWindow(), CompositeRedirectAutomatic);
    m_redirected = X11Display::current().takeErrorCount() == 0;
    m_redirectedAt = nowMs();
    if (!m_redirected) {
        qWarning("the X server refused to keep window pictures");
        return;
    }
    // The new pictures hold only what was visible; have every window draw itself again.
    for (const WindowDescription& window : WindowList::allWindows()) {
        XClearArea(dpy, window.frame, 0, 0, 0, 0, True);
        if (window.number != window.frame)
            XClearArea(dpy, window.number, 0, 0, 0, 0, True);
    }
    X11Display::current().takeErrorCount();
}

QImage ScreenCapture::grabRect(const QRect& rect, TopByte topByte)
{
    Display* dpy = X11Display::current().display();
    if (!dpy || rect.isEmpty())
        return {};
    const QRect visible = rect & X11Display::current().rootBounds();
    if (visible == rect) {
        QImage image = RootSharedMemory::grab(rect, topByte == TopByte::Opaque);
        if (!image.isNull())
            return image;
        image = getImage(dpy, X11Display::current().rootWindow(), rect, false);
        X11Display::current().takeErrorCount();
        return image;
    }
    QImage result(rect.size(), QImage::Format_RGB32);
    result.fill(Qt::black);
    if (!visible.isEmpty()) {
        const QImage part = getImage(dpy, X11Display::current().rootWindow(), visible, false);
        X11Display::current().takeErrorCount();
        QPainter painter(&result);
        painter.drawImage(visible.topLeft() - rect.topLeft(), part);
    }
    return result;
}

QImage ScreenCapture::imageRectangleScreen(const QRect& rect, const QList<quint32>& exceptWindows, TopByte topByte)
{
    m_lastHid = false;
    if (rect.isNull() || rect.isEmpty() || !isAvailable())
        return {};

    const QList<WindowDescription> windows = WindowList::onScreenWindows();
    QList<quint32> excludedFrames;
    QList<quint32> excludedNumbers;
    QRegion excluded;
    for (const WindowDescription& window : windows) {
        const bool listed = exceptWindows.contains(window.number) || exceptWindows.contains(window.frame);
        if (!listed || !window.bounds.intersects(rect) || !WindowList::isOwnWindow(window))
            continue;
        const QRegion covered = coveredRegion(X11Display::current().display(), window) & rect;
        if (covered.isEmpty())
            continue;
        excludedFrames.append(window.frame);
        excludedNumbers.append(window.number);
        excluded += covered;
    }
    if (excludedFrames.isEmpty())
        return grabRect(rect, topByte);

    prepare();
    if (m_redirected) {
        const qint64 since = nowMs() - m_redirectedAt;
        if (since < kRepaintMilliseconds) {
            waitForRepaint(int(kRepaintMilliseconds - since));
            return composeWithout(rect, WindowList::onScreenWindows(), excludedFrames, excluded, grabRect(rect, topByte));
        }
        // What is composed comes out opaque; the rest keeps its top byte as asked.
        return composeWithout(rect, windows, excludedFrames, excluded, grabRect(rect, topByte));
    }
    if (!m_warnedNoComposite) {
        m_warnedNoComposite = true;
        qWarning("the X server has no Composite extension: our windows are hidden for screen captures");
    }
    m_lastHid = true;
    return grabHiding(rect, excludedNumbers);
}

QImage ScreenCapture::composeWithout(const QRect& rect, const QList<WindowDescription>& windows,
                                     const QList<quint32>& excludedFrames, const QRegion& excluded, QImage base)
{
    Display* dpy = X11Display::current().display();
    const QRegion region = excluded & (X11Display::current().rootBounds() & rect);
    if (region.isEmpty() || base.isNull())
        return base;

    QPainter painter(&base);
    painter.translate(-rect.topLeft());
    painter.setClipRegion(region);
    painter.fillRect(region.boundingRect(), Qt::black);
    paintRootBackground(painter, dpy, X11Display::current().rootWindow(), region.boundingRect());
    // Back to front, each window from its own picture, over what lies below it.
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        const WindowDescription& window = *it;
        const QRect part = window.bounds & region.boundingRect();
        if (excludedFrames.contains(window.frame) || part.isEmpty() || !region.intersects(part))
            continue;
        const Pixmap pixmap = XCompositeNameWindowPixmap(dpy, window.frame);
        const QImage image = pixmap ? getImage(dpy, pixmap, part.translated(-window.bounds.topLeft()), window.depth == 32) : QImage();
        if (pixmap)
            XFreePixmap(dpy, pixmap);
        if (X11Display::current().takeErrorCount() != 0 || image.isNull())
            continue;  // gone or never drawn: what lies below shows
        painter.setOpacity(window.alpha);
        painter.drawImage(part.topLeft(), image);
    }
    return base;
}

QImage ScreenCapture::grabHiding(const QRect& rect, const QList<quint32>& excludedNumbers)
{
    Display* dpy = X11Display::current().display();
    for (quint32 number : excludedNumbers)
        XUnmapWindow(dpy, number);
    XSync(dpy, False);
    waitForRepaint(kRepaintMilliseconds);
    QImage image = grabRect(rect);
    for (quint32 number : excludedNumbers)
        XMapWindow(dpy, number);
    X11Display::current().takeErrorCount();
    return image;
}

void ScreenCapture::waitForRepaint(int milliseconds)
{
    Display* dpy = X11Display::current().display();
    if (dpy)
        XSync(dpy, False);
    QElapsedTimer timer;
    timer.start();
    // A worker thread only waits: its queued work must not run inside a capture.
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
    while (timer.elapsed() < milliseconds) {
        if (mainThread)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            QThread::msleep(10);
    }
    if (dpy)
        XSync(dpy, False);
}
