#pragma once
// What a session kind lets the clip and the recorder do with the screens,
// decided here once so that they ask what, not which desktop. On X11 a shade
// reads the screen it stands over from the server as it shows, and the
// recorder reads frames leaving our windows out. A Wayland session lets an
// X client read nothing: a picture is taken through the Screenshot portal
// before any shade shows, and the screen is streamed through the ScreenCast
// portal, which shows our windows too.
#include "Platform/DesktopSession.h"

struct ScreenAccess {
    // The shades paint a picture of ScreenPictureSource taken before they show.
    bool picturesTakenFirst = false;
    // A recording streams the screen through the ScreenCast portal, which
    // grants it (or not) before the user chooses anything.
    bool streamGrantedFirst = false;
    // The recorded frames show our own windows: the toolbar keeps out of the selection.
    bool streamShowsOurWindows = false;
    // What a window last drew stays shown where its shape cuts it away (XWayland):
    // a shade cut open over the selection would freeze it.
    bool cutShapesKeepTheirPicture = false;
    // The window manager takes the X focus back from a window without its
    // frame (XWayland): a shade grabs the keyboard to get its keys.
    bool focusTakenBack = false;

    static ScreenAccess forKind(DesktopSession::Kind kind);
    static ScreenAccess forSession() { return forKind(DesktopSession::current()); }
};
