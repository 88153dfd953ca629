#pragma once
// The order in which the desktop stacks the top-level windows of every
// program, for windows of ours that must stay over the others: a watch that
// tells when a window of another program maps, moves or is restacked, the
// stack as it is, and a raise. There is one where the stack can be seen and
// changed: on X11. Under XWayland a client sees only the X windows, so a
// Wayland session has none.
#include <QList>
#include <QObject>
#include <memory>

class WindowStacking : public QObject {
    Q_OBJECT
public:
    struct Window {
        unsigned long id = 0;
        bool ours = false;
        // One of the windows the stack was asked about.
        bool asked = false;
        // Mapped, and so seen unless something covers it.
        bool viewable = false;
    };

    // The stacking of this session's kind; null where there is none, or no
    // connection to the X server.
    static std::unique_ptr<WindowStacking> forSession();

    // Watches the stack of the windows beside `window` (one of ours, shown)
    // until stop(); false when it cannot.
    virtual bool start(unsigned long window) = 0;
    virtual void stop() = 0;
    // The watched windows, bottom first. Only the other programs' windows over
    // the lowest of `asked` are told viewable or not; the others read false.
    virtual QList<Window> stack(const QList<unsigned long>& asked) const = 0;
    // Raises each of ours in turn, so that they end in this order on top.
    virtual void raise(const QList<unsigned long>& windows) = 0;

signals:
    // A window of another program mapped, moved or was restacked.
    void othersChanged();
};
