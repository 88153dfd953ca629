#pragma once
// Keeps the recording's toolbar over the program's other windows while it is
// shown: a window of ours shown, raised or activated later (the popover, a
// window clicked under the toolbar) is stacked over it, by the window manager
// as by XWayland, and would take the clicks meant for Stop. Each such event
// raises the toolbar again, on the loop's next turn.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

class PZRecordToolbarStacking : public QObject {
public:
    // Watches until `toolbar` goes; the toolbar owns the watch.
    explicit PZRecordToolbarStacking(QWidget* toolbar);
    ~PZRecordToolbarStacking() override;

    // Whether an event of another top-level window of ours may have put that
    // window over the toolbar.
    static bool stacksOver(QEvent::Type type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void raiseSoon();

    QPointer<QWidget> m_toolbar;
    bool m_pending = false;
};
