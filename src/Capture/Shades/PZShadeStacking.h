#pragma once
// Keeps the shown shades over the windows other programs map or raise later:
// while a shade is shown the root's children are watched, and when a window
// of another program comes over the lowest shade our windows from there up are
// raised again, in their order. Each shade is watched from its show to its hide.
#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class PZShadeStacking : public QObject, public QAbstractNativeEventFilter {
public:
    static PZShadeStacking& shared();

    void watch(QWidget* shade);
    void unwatch(QWidget* shade);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    PZShadeStacking() = default;
    void startWatching();
    void stopWatching();
    void checkSoon();
    void restackIfCovered();
    QList<unsigned long> ourWindows() const;

    QList<QPointer<QWidget>> m_shades;
    // How often the shades rose over each window of another program.
    QHash<unsigned long, int> m_rises;
    unsigned long m_root = 0;
    bool m_watching = false;
    bool m_startPending = false;
    bool m_checkPending = false;
    // Whether the root's structure events come to Qt's connection only for us.
    bool m_addedMask = false;
};
