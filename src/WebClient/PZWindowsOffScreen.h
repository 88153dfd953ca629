#pragma once
// Tells once the windows asked to minimise are off the screen: hidden, or
// unmapped by the window manager, which minimises a moment after it is asked
// (and, on a desktop without one, never). A picture of the screen taken
// before then still shows them.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class PZWindowsOffScreen : public QObject {
    Q_OBJECT
public:
    // Calls `done` on a later turn, once every one of `windows` is off the
    // screen or `boundMs` has passed; never once `context` has gone.
    static void watch(const QList<QWidget*>& windows, int boundMs, QObject* context, std::function<void()> done);
    // Gone, hidden, or not mapped on the screen.
    static bool isOffScreen(const QWidget* window);

private:
    PZWindowsOffScreen(const QList<QWidget*>& windows, int boundMs, QObject* context, std::function<void()> done);
    void check();

    QList<QPointer<QWidget>> m_windows;
    int m_boundMs;
    std::function<void()> m_done;
    QElapsedTimer m_waited;
    QTimer m_poll;
};
