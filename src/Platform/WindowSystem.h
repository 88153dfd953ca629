#pragma once
// What the clip needs to know of the X server beyond Qt: whether a compositor
// blends translucent windows, and a round trip so that windows we hid are gone
// from the server before another connection takes a picture.
class QImage;
class QPoint;
class QRect;
class QScreen;
struct xcb_connection_t;

class WindowSystem {
public:
    // False off X11, in a Wayland session, and for screens of another X screen
    // than the default one.
    static bool hasCompositor(const QScreen* screen);
    // Whether `screen` lies on the X screen that captures are taken from.
    static bool isOnCaptureRoot(const QScreen* screen);
    // Qt's own connection to the X server; null off X11.
    static xcb_connection_t* qtConnection();
    // Flushes Qt's own connection and waits until the server has handled it.
    static void sync();
    // Gives the keyboard to a mapped window of ours. Qt stamps its own request
    // with the last event time it saw, which the server ignores once focus has
    // moved later (a window of ours went away); without a window manager
    // nothing else would do it.
    static void setInputFocus(unsigned long window);
    // The window the window manager has made active; 0 for none.
    static unsigned long activeWindow();
    // Has the server darken what a mapped window of ours shows, in place, as
    // black paint of `alpha` would, outside `clear` (window coordinates):
    // a window whose background is None still shows the screen it covered.
    // On the shared connection of ours, so sync() first.
    static void dimInPlace(unsigned long window, const QRect& bounds, const QRect& clear, double alpha);
    // Writes `picture` (32-bit pixels, the top byte not read) into a mapped
    // window of ours at `at` (window coordinates), on the same connection as
    // dimInPlace() and after it.
    static void putPicture(unsigned long window, const QImage& picture, const QPoint& at);
};
