// A window of one colour in a process of its own: maps it, prints its id once
// it is shown, and closes when its standard input closes.
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 3;
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const unsigned width = unsigned(std::atoi(argv[3])), height = unsigned(std::atoi(argv[4]));
    const unsigned long colour = std::strtoul(argv[5], nullptr, 16);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = colour;
    attributes.override_redirect = True;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    const Window window = XCreateWindow(dpy, DefaultRootWindow(dpy), x, y, width, height, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask,
                                        &attributes);
    XMapRaised(dpy, window);
    for (bool exposed = false; !exposed;) {
        XEvent event;
        XNextEvent(dpy, &event);
        exposed = event.type == Expose;
    }
    XSync(dpy, False);
    std::printf("%lu\n", window);
    std::fflush(stdout);
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    XCloseDisplay(dpy);
    return 0;
}
