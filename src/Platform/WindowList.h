#pragma once
// The window server's list of top-level windows. A window's number is its
// client window id (the one an application created); `frame` is the child of
// the root that holds it (the same id without a window manager).
#include <QList>
#include <QRect>
#include <optional>

struct WindowDescription {
    quint32 number = 0;
    quint32 frame = 0;
    qint64 ownerPid = -1;  // -1 when the window does not say
    QRect bounds;          // global, border included
    bool onScreen = false;
    qreal alpha = 1.0;
    int depth = 0;
};

class WindowList {
public:
    // Mapped top-level windows, front to back.
    static QList<WindowDescription> onScreenWindows();
    // Every top-level window, mapped or not, front to back.
    static QList<WindowDescription> allWindows();
    // Any window by number (client or frame id); nothing when the server has none.
    static std::optional<WindowDescription> describe(quint32 number);
    // Windows of this process: its pid on the window, or one of Qt's own windows.
    static bool isOwnWindow(const WindowDescription& window);
};
