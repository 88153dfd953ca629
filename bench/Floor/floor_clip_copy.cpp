// The clip's plain X floor: on the global key Ctrl+Alt+L the screen is copied
// into a pixmap of the server's, a window over the whole screen shows that
// copy, dimmed by half but for the selection in the middle (800 x 450), whose
// frame is drawn on it; Escape takes the window and the pixmap away. Nothing
// is kept between keys, and no picture comes to the client: what a clip's
// shade costs the X server alone.
#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

namespace {

constexpr int kSelectionWidth = 800;
constexpr int kSelectionHeight = 450;

struct Shade {
    Window window = None;
    Pixmap copy = None;
};

Shade show(Display* dpy)
{
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int width = DisplayWidth(dpy, screen);
    const int height = DisplayHeight(dpy, screen);
    Shade shade;
    shade.copy = XCreatePixmap(dpy, root, unsigned(width), unsigned(height), unsigned(DefaultDepth(dpy, screen)));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    const GC copier = XCreateGC(dpy, shade.copy, GCSubwindowMode, &values);
    XCopyArea(dpy, root, shade.copy, copier, 0, 0, unsigned(width), unsigned(height), 0, 0);
    XFreeGC(dpy, copier);

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = shade.copy;
    attributes.event_mask = KeyPressMask;
    shade.window = XCreateWindow(dpy, root, 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    XMapRaised(dpy, shade.window);
    XSetInputFocus(dpy, shade.window, RevertToParent, CurrentTime);

    const XRectangle selection{short((width - kSelectionWidth) / 2), short((height - kSelectionHeight) / 2),
                               static_cast<unsigned short>(kSelectionWidth), static_cast<unsigned short>(kSelectionHeight)};
    const XRectangle dimmed[] = {
        {0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(selection.y)},
        {0, selection.y, static_cast<unsigned short>(selection.x), static_cast<unsigned short>(kSelectionHeight)},
        {short(selection.x + kSelectionWidth), selection.y, static_cast<unsigned short>(width - selection.x - kSelectionWidth), static_cast<unsigned short>(kSelectionHeight)},
        {0, short(selection.y + kSelectionHeight), static_cast<unsigned short>(width), static_cast<unsigned short>(height - selection.y - kSelectionHeight)},
    };
    XRenderPictFormat* format = XRenderFindVisualFormat(dpy, DefaultVisual(dpy, screen));
    const Picture picture = XRenderCreatePicture(dpy, shade.window, format, 0, nullptr);
    const XRenderColor black{0, 0, 0, 0x8080};
    XRenderFillRectangles(dpy, PictOpOver, picture, &black, dimmed, 4);
    XRenderFreePicture(dpy, picture);
    const GC frame = XCreateGC(dpy, shade.window, 0, nullptr);
    XSetForeground(dpy, frame, 0xffffff);
    XSetLineAttributes(dpy, frame, 2, LineSolid, CapButt, JoinMiter);
    XDrawRectangle(dpy, shade.window, frame, selection.x - 1, selection.y - 1, kSelectionWidth + 1, kSelectionHeight + 1);
    XFreeGC(dpy, frame);
    XFlush(dpy);
    return shade;
}

void hide(Display* dpy, Shade& shade)
{
    if (shade.window != None)
        XDestroyWindow(dpy, shade.window);
    if (shade.copy != None)
        XFreePixmap(dpy, shade.copy);
    shade = Shade();
    XFlush(dpy);
}

}  // namespace

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    int event = 0;
    int error = 0;
    if (!XRenderQueryExtension(dpy, &event, &error))
        return 1;
    const Window root = DefaultRootWindow(dpy);
    XGrabKey(dpy, XKeysymToKeycode(dpy, XK_l), ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(dpy, False);
    const KeyCode escape = XKeysymToKeycode(dpy, XK_Escape);
    Shade shade;
    for (;;) {
        XEvent next;
        XNextEvent(dpy, &next);
        if (next.type != KeyPress)
            continue;
        if (next.xkey.keycode == escape) {
            hide(dpy, shade);
        } else if (shade.window == None) {
            shade = show(dpy);
        }
    }
}
