#pragma once
// The process's own Xlib connection for screen images and the window list.
// Kept apart from Qt's connection so that it works whatever the Qt platform.
// shared() is for the main thread; a worker thread opens one of its own and
// reaches it (or else the shared one) through current().
#include <QByteArray>
#include <QRect>
#include <functional>
#include <vector>

struct _XDisplay;

class X11Display {
public:
    static X11Display& shared();
    // The calling thread's own connection while it holds one, else shared().
    static X11Display& current();
    static void openForThisThread();
    static void closeForThisThread();
    bool isShared() const { return this == &shared(); }

    // Null when there is no X server (logged once).
    _XDisplay* display();
    unsigned long rootWindow();
    QRect rootBounds();
    bool hasComposite();
    // Whether a tray host owns this screen's tray selection right now.
    bool hasTrayHost();
    // The window the window manager has made active (_NET_ACTIVE_WINDOW); 0 for none.
    unsigned long activeWindow();

    // Errors of requests made since the last call; resets the count.
    int takeErrorCount();
    // Drops the connection for good (at the application's end).
    void close();
    // Runs `closing` on the thread that closes the connection, just before it closes.
    void whenClosing(std::function<void()> closing);

    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

private:
    X11Display() = default;
    ~X11Display();

    _XDisplay* m_display = nullptr;
    bool m_tried = false;
    int m_composite = -1;
    std::vector<std::function<void()>> m_closing;
};
