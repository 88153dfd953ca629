// A minimal Qt program for the clip's floor: on the global key Ctrl+Alt+J it
// takes the screen's picture as plain Qt does and shows a new full-screen
// window painting it dimmed by half, as the clip's shade looks; Escape closes
// the window. Between keys it idles, as the clip's program does.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QWidget>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <memory>

namespace {

class Shade : public QWidget {
public:
    explicit Shade(QScreen* screen)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint)
        , m_picture(screen->grabWindow(0))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(screen->geometry());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
        painter.fillRect(rect(), QColor(0, 0, 0, 128));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            hide();
    }

private:
    QPixmap m_picture;
};

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // A connection of its own for the global key, as a hot key library keeps.
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const Window root = DefaultRootWindow(dpy);
    const KeyCode key = XKeysymToKeycode(dpy, XK_j);
    XGrabKey(dpy, key, ControlMask | Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(dpy, False);
    std::unique_ptr<Shade> shade;
    QSocketNotifier notifier(ConnectionNumber(dpy), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        while (XPending(dpy)) {
            XEvent event;
            XNextEvent(dpy, &event);
            if (event.type != KeyPress)
                continue;
            shade = std::make_unique<Shade>(QGuiApplication::primaryScreen());
            shade->show();
            shade->raise();
            shade->activateWindow();
        }
    });
    const int result = app.exec();
    XCloseDisplay(dpy);
    return result;
}
