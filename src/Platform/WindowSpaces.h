#pragma once
// Keeps a window on every virtual desktop and in place while the user
// switches between them (sticky, in the desktop's own terms). X11 only;
// elsewhere it does nothing.
#include <QtGui/qwindowdefs.h>

class QWidget;

namespace WindowSpaces {

// Call before the window is first shown; once shown it asks the window
// manager as well. False when there is no X11 window to mark.
bool showOnEveryDesktop(QWidget* window);
// Whether the window carries the every-desktop marks (for checks).
bool isOnEveryDesktop(WId window);

}  // namespace WindowSpaces
