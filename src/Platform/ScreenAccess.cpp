/*
 * Turns a session kind into capture rules: Wayland sets every flag, any other kind keeps the
 * defaults, all false.
 */
#include "Platform/ScreenAccess.h"

ScreenAccess ScreenAccess::forKind(DesktopSession::Kind kind)
{
    ScreenAccess access;
    if (kind == DesktopSession::Kind::Wayland) {
        access.picturesTakenFirst = true;
        access.streamGrantedFirst = true;
        access.streamShowsOurWindows = true;
        access.cutShapesKeepTheirPicture = true;
        access.focusTakenBack = true;
    }
    return access;
}
