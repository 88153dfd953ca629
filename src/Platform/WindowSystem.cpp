/*
 * Queries the X server and draws on its windows over two separate connections. Focus and sync() go
 * through Qt's own xcb connection, while the compositor check, the active window and the drawing
 * use the shared Xlib one. The server keeps no order between the two, so Qt's requests must be
 * synced before the shared connection draws. Of the drawing calls dimInPlace() comes first, or it
 * would darken the pixels putPicture() wrote as well.
 */
#include "Platform/WindowSystem.h"

#include "Platform/DesktopSession.h"
#include "Platform/RootSharedMemory.h"
#include "Platform/SystemLibrary.h"
#include "Platform/X11Display.h"

#include <QGuiApplication>
#include <QImage>
#include <QRegion>
#include <QScreen>

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>
#include <xcb/xcb.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The render extension's library is loaded with the first clip, not by every start.
struct RenderLibrary {
    XRenderPictFormat* (*findVisualFormat)(Display*, const Visual*) = nullptr;
    Picture (*createPicture)(Display*, Drawable, const XRenderPictFormat*, unsigned long,
                             const XRenderPictureAttributes*)
        = nullptr;
    void (*fillRectangles)(Display*, int, Picture, const XRenderColor*, const XRectangle*, int) = nullptr;
    void (*freePicture)(Display*, Picture) = nullptr;
};

const RenderLibrary& renderLibrary()
{
    static const RenderLibrary loaded = [] {
        RenderLibrary symbols;
        const SystemLibrary library("libXrender.so.1");
        // All four or none: one missing symbol yields an empty table, so testing a single pointer
        // tells whether the library is usable.
        if (library.bind(symbols.findVisualFormat, "XRenderFindVisualFormat")
            && library.bind(symbols.createPicture, "XRenderCreatePicture")
            && library.bind(symbols.fillRectangles, "XRenderFillRectangles")
            && library.bind(symbols.freePicture, "XRenderFreePicture"))
            return symbols;
        return RenderLibrary();
    }();
    return loaded;
}

}  // namespace

bool WindowSystem::isOnCaptureRoot(const QScreen* screen)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The siblings of the primary screen include the primary itself, so it needs no case of its
    // own.
    return screen && primary && primary->virtualSiblings().contains(const_cast<QScreen*>(screen));
}

bool WindowSystem::hasCompositor(const QScreen* screen)
{
    // Under XWayland the compositor blends our windows, but the shades paint
    // the portal's picture so that the clip is cut from what they show.
    if (!isOnCaptureRoot(screen) || DesktopSession::isWayland())
        return false;
    Display* dpy = X11Display::shared().display();
    if (!dpy)
        return false;
    // A compositing manager owns a selection named after its screen, such as _NET_WM_CM_S0 for
    // screen 0. Without an owner nothing blends translucent windows there.
    char name[32];
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(dpy));
    const Atom atom = XInternAtom(dpy, name, False);
    return atom != None && XGetSelectionOwner(dpy, atom) != None;
}

xcb_connection_t* WindowSystem::qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

void WindowSystem::sync()
{
    // The focus answer itself is not used. The server handles one connection's requests in order,
    // so the reply proves that the earlier ones are done. It is ours to free, and free() accepts
    // the null of a failed call.
    if (xcb_connection_t* connection = qtConnection())
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void WindowSystem::setInputFocus(unsigned long window)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !window)
        return;
    // With the current-time stamp the server uses its own clock, so the request cannot be dropped
    // as older than the last focus change. Should the window go away, focus passes to its parent.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(window), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

unsigned long WindowSystem::activeWindow()
{
    return X11Display::shared().activeWindow();
}

void WindowSystem::dimInPlace(unsigned long window, const QRect& bounds, const QRect& clear, double alpha)
{
    X11Display& connection = X11Display::shared();
    Display* dpy = connection.display();
    const RenderLibrary& render = renderLibrary();
    if (!dpy || !window || bounds.isEmpty() || !render.findVisualFormat)
        return;
    // Null without the extension.
    const XRenderPictFormat* format = render.findVisualFormat(dpy, DefaultVisual(dpy, DefaultScreen(dpy)));
    if (!format)
        return;
    const Picture picture = render.createPicture(dpy, Window(window), format, 0, nullptr);
    std::vector<XRectangle> rects;
    // The region yields rectangles that do not overlap, so no pixel is darkened twice. Bounds of
    // 100 by 100 with a clear 50 by 50 in the middle give four: above, left, right and below.
    for (const QRect& part : QRegion(bounds) - QRegion(clear))
        rects.push_back({short(part.x()), short(part.y()), ushort(part.width()), ushort(part.height())});
    // The alpha the shade's own paint rounds to: 8 bits.
    const auto level = ushort(qBound(0, qRound(alpha * 255), 255) * 257);
    // Multiplying by 257 spreads 8 bits over 16: alpha 0.5 rounds to 128 and gives 32896, alpha 1
    // gives 65535. Black needs no premultiplying, since its colour channels are 0 at any alpha.
    const XRenderColor black{0, 0, 0, level};
    if (!rects.empty())
        render.fillRectangles(dpy, PictOpOver, picture, &black, rects.data(), int(rects.size()));
    render.freePicture(dpy, picture);
    // A window gone meanwhile is no fault of the next request's.
    connection.takeErrorCount();
}

void WindowSystem::putPicture(unsigned long window, const QImage& picture, const QPoint& at)
{
    X11Display& connection = X11Display::shared();
    Display* dpy = connection.display();
    if (!dpy || !window || picture.isNull() || picture.depth() != 32)
        return;
    const int screen = DefaultScreen(dpy);
    // The picture's own memory, read as the server's pixels.
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(picture.constBits())),
                                 unsigned(picture.width()), unsigned(picture.height()), 32, int(picture.bytesPerLine()));
    if (!image)
        return;
    // Pixels are written only when isDirect() accepts the image; otherwise the window keeps what
    // it shows.
    if (RootSharedMemory::isDirect(image)) {
        const GC gc = XCreateGC(dpy, Window(window), 0, nullptr);
        XPutImage(dpy, Window(window), gc, image, 0, 0, at.x(), at.y(), unsigned(picture.width()),
                  unsigned(picture.height()));
        XFreeGC(dpy, gc);
    }
    // XDestroyImage() would also free the pixel buffer, which belongs to `picture`.
    image->data = nullptr;
    XDestroyImage(image);
    // A window gone meanwhile is no fault of the next request's.
    connection.takeErrorCount();
}
