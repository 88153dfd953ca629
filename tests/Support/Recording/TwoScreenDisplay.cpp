/*
 * Starts Xvfb and, only when that succeeded, points this process's display variables at it.
 */
#include "Support/Recording/TwoScreenDisplay.h"

#include <cstdio>

bool TwoScreenDisplay::start()
{
    QString error;
    if (!m_server.start({"Xvfb", "-displayfd", "%FD%", "-screen", "0", "1280x800x24", "-screen", "1", "1024x768x24",
                         "-nolisten", "tcp", "-noreset"},
                        &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    // Xvfb reports its display number through -displayfd, so an address of 7 becomes ":7".
    qputenv("DISPLAY", (u':' + m_server.address()).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("XAUTHORITY");
    return true;
}
