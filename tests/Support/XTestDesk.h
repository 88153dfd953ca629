#pragma once
// What a bench does on its own X server as a user would: the shown windows of
// a process, found by their place on the screen, and clicks and keys sent
// through XTest.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace XTestDesk {

inline QByteArray xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return tool.readAllStandardOutput();
}

inline QList<QRect> windowsOf(Display* display, qint64 pid)
{
    QList<QRect> rects;
    const QList<QByteArray> ids = xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), ""}).split('\n');
    for (const QByteArray& id : ids) {
        if (id.trimmed().isEmpty())
            continue;
        XWindowAttributes attributes;
        const Window window = Window(id.trimmed().toULong());
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            continue;
        int x = 0;
        int y = 0;
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        rects << QRect(x, y, attributes.width, attributes.height);
    }
    return rects;
}

// The largest shown window of the process at least `atLeast` wide; invalid for none.
inline QRect largestWindowOf(Display* display, qint64 pid, int atLeast)
{
    QRect best;
    for (const QRect& rect : windowsOf(display, pid)) {
        if (rect.width() >= atLeast && rect.width() * rect.height() > best.width() * best.height())
            best = rect;
    }
    return best;
}

inline void click(Display* display, const QPoint& at)
{
    XTestFakeMotionEvent(display, -1, at.x(), at.y(), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
}

inline void pressKey(Display* display, KeySym key, KeySym modifier = NoSymbol)
{
    const KeyCode mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(display, modifier);
    if (mod)
        XTestFakeKeyEvent(display, mod, True, 0);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (mod)
        XTestFakeKeyEvent(display, mod, False, 0);
    XSync(display, False);
}

// Typed a key at a time, faster than a search's pause.
inline void typeText(Display* display, const QString& text)
{
    for (const QChar c : text) {
        pressKey(display, c == QLatin1Char(' ') ? XK_space : XStringToKeysym(QString(c).toLatin1().constData()));
        QThread::msleep(40);
    }
}

}  // namespace XTestDesk
