/*
 * Lists what can be captured as key-value records: screens from Qt, applications and windows from
 * the on-screen window list. applicationList() and windowsForPid() fetch the live list and hand
 * it, with a name lookup, to the record builders, which read the system only through what they are
 * given. Nothing is cached between calls, so a monitor id, being an index, may mean another screen
 * once the screens change.
 */
#include "Capture/Shades/PZGlobalMonitor.h"

#include "Capture/Shades/FNCropCoordinates.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>

namespace {

// Matched exactly, case included, and only for the application list.
const QStringList& systemOwners()
{
    static const QStringList owners{QStringLiteral("SystemUIServer"), QStringLiteral("Window Server"),
                                    QStringLiteral("Main Menu"), QStringLiteral("Dock")};
    return owners;
}

}  // namespace

QString PZGlobalMonitor::processName(qint64 pid)
{
    if (pid <= 0)
        return QString();
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The kernel ends the name with a newline, trimmed here, and cuts long names to 15 bytes.
    return QString::fromUtf8(file.readAll()).trimmed();
}

QList<QVariantMap> PZGlobalMonitor::monitorList()
{
    QList<QVariantMap> result;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Only the list stops at 16: monitorFrame() still answers for index 16 if there is such a
    // screen.
    for (int i = 0; i < screens.size() && i < 16; ++i) {
        QVariantMap record;
        record.insert(QStringLiteral("MonitorId"), quint32(i));
        const QString name = screens.at(i)->model().isEmpty() ? screens.at(i)->name() : screens.at(i)->model();
        if (!name.isEmpty())
            record.insert(QStringLiteral("MonitorName"), name);
        result.append(record);
    }
    return result;
}

QRect PZGlobalMonitor::monitorFrame(quint32 monitorId)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (monitorId >= quint32(screens.size()))
        return QRect();
    return screens.at(int(monitorId))->geometry();
}

QList<QVariantMap> PZGlobalMonitor::applicationList()
{
    return applicationRecords(WindowList::onScreenWindows(), QCoreApplication::applicationPid(), processName);
}

QList<QVariantMap> PZGlobalMonitor::windowsForPid(quint32 pid)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    const qreal height = primary ? primary->geometry().height() : 0;
    return windowRecords(WindowList::onScreenWindows(), pid, height, processName);
}

QList<QVariantMap> PZGlobalMonitor::applicationRecords(const QList<WindowDescription>& windows, qint64 ownPid,
                                                       const NameOf& nameOf)
{
    QList<QVariantMap> result;
    QSet<qint64> seen;
    for (const WindowDescription& window : windows) {
        // With own pid 7, owners 5, 7, 5, 9 give records for 5 and 9, in that order.
        if (window.alpha == 0 || window.ownerPid < 0 || window.ownerPid == ownPid || seen.contains(window.ownerPid))
            continue;
        const QString name = nameOf(window.ownerPid);
        if (name.isEmpty() || systemOwners().contains(name))
            continue;
        // Marked only once accepted, so a process without a name is looked up again for each of
        // its windows.
        seen.insert(window.ownerPid);
        result.append(QVariantMap{{QStringLiteral("AppId"), quint32(window.ownerPid)},
                                  {QStringLiteral("AppName"), name}});
    }
    return result;
}

QList<QVariantMap> PZGlobalMonitor::windowRecords(const QList<WindowDescription>& windows, quint32 pid,
                                                  qreal mainScreenHeight, const NameOf& nameOf)
{
    QList<QVariantMap> result;
    for (const WindowDescription& window : windows) {
        // Compared in 64 bits: narrowed to 32, an owner of -1 would equal pid 4294967295.
        if (window.ownerPid != qint64(pid))
            continue;
        QVariantMap record;
        const QString name = nameOf(window.ownerPid);
        if (!name.isEmpty()) {
            record.insert(QStringLiteral("WinName"), name);
            record.insert(QStringLiteral("WinNumber"), pid);
            record.insert(QStringLiteral("WinFrame"),
                          FNCropCoordinates::topLeftToBottomLeft(QRectF(window.bounds), mainScreenHeight));
        }
        // Appended even when empty, so the list keeps one entry per window of the process.
        result.append(record);
    }
    return result;
}
