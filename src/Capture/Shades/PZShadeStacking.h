#pragma once
// Keeps the shown shades over the windows other programs map or raise later:
// while a shade is shown the desktop's window stack is watched, and when a
// window of another program comes over the lowest shade our windows from there
// up are raised again, in their order. Each shade is watched from its show to
// its hide; where the session has no window stacking, nothing is watched.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

class WindowStacking;

class PZShadeStacking : public QObject {
public:
    static PZShadeStacking& shared();

    void watch(QWidget* shade);
    void unwatch(QWidget* shade);

private:
    PZShadeStacking();
    ~PZShadeStacking() override;
    void startWatching();
    void stopWatching();
    void checkSoon();
    void restackIfCovered();

    std::unique_ptr<WindowStacking> m_stacking;
    QList<QPointer<QWidget>> m_shades;
    // How often the shades rose over each window of another program.
    QHash<unsigned long, int> m_rises;
    bool m_watching = false;
    bool m_startPending = false;
    bool m_checkPending = false;
};
