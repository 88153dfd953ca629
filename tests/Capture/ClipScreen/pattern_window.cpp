// A window of another process that shows a test pattern over a rectangle of
// the screen: every pixel says where it is (see patternPixel in the test).
// Prints its id once shown; closes when its standard input closes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

// Builds the whole pattern once in memory, then serves it from an event loop that copies it to the
// window on exposure and prints the id after the first copy. The loop sleeps on the X connection
// and standard input together, so the parent process ends it through the pipe.
int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 3;
    const int x0 = std::atoi(argv[1]), y0 = std::atoi(argv[2]);
    const unsigned width = unsigned(std::atoi(argv[3])), height = unsigned(std::atoi(argv[4]));
    const int screen = DefaultScreen(dpy);
    XSetWindowAttributes attributes{};
    // Keeps a window manager from moving or framing the window, which would break the match
    // between pixel and position.
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    attributes.background_pixel = BlackPixel(dpy, screen);
    const Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), x0, y0, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                        &attributes);
    // Must come from malloc: XDestroyImage frees this buffer together with the image.
    auto* data = static_cast<char*>(std::malloc(size_t(width) * height * 4));
    XImage* image = XCreateImage(dpy, DefaultVisual(dpy, screen), unsigned(DefaultDepth(dpy, screen)), ZPixmap, 0, data,
                                 width, height, 32, 0);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const unsigned gx = unsigned(x0) + x, gy = unsigned(y0) + y;
            // Blue holds the bits above the low eight: at (700, 300) red is 188, green 44 and blue
            // 0x21.
            const unsigned long r = gx & 0xff, g = gy & 0xff, b = ((gx >> 8) << 4) | (gy >> 8);
            XPutPixel(image, int(x), int(y), (r << 16) | (g << 8) | b);
        }
    }
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    XMapRaised(dpy, window);
    bool announced = false;
    for (;;) {
        // Drained before poll, since events Xlib has already queued would not make the socket
        // readable.
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type == Expose && event.xexpose.count == 0) {
                XPutImage(dpy, window, gc, image, 0, 0, 0, 0, width, height);
                // Waits until the server has handled the drawing, so the id is not printed before
                // that.
                XSync(dpy, False);
                if (!announced) {
                    std::printf("%lu\n", window);
                    std::fflush(stdout);
                    announced = true;
                }
            }
        }
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {0, POLLIN, 0}};
        poll(fds, 2, -1);
        // End of input reads as 0 and ends the loop; bytes that arrive are discarded.
        if (fds[1].revents) {
            char buffer[64];
            if (read(0, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    XDestroyImage(image);
    XCloseDisplay(dpy);
    return 0;
}
