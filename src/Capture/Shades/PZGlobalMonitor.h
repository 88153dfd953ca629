#pragma once
// The desktop as the window server shows it, for choosing what to capture:
// screens, applications with visible windows, and the windows of one process.
// Records are maps from fixed keys; a record ends at its first absent value.
#include "Platform/WindowList.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>

class PZGlobalMonitor {
public:
    using NameOf = std::function<QString(qint64 pid)>;

    // "MonitorId" (index among the screens), "MonitorName".
    static QList<QVariantMap> monitorList();
    // "AppId", "AppName" (no icon is known for a process here).
    static QList<QVariantMap> applicationList();
    // Bounds of a screen by its index, top-left global; empty when unknown.
    static QRect monitorFrame(quint32 monitorId);
    // "WinName", "WinNumber", "WinFrame" (bottom-left frame), front first.
    static QList<QVariantMap> windowsForPid(quint32 pid);

    // The same from a given window list, for callers that already hold one.
    static QList<QVariantMap> applicationRecords(const QList<WindowDescription>& windows, qint64 ownPid,
                                                 const NameOf& nameOf);
    static QList<QVariantMap> windowRecords(const QList<WindowDescription>& windows, quint32 pid,
                                            qreal mainScreenHeight, const NameOf& nameOf);
    // The command name the kernel gives a process; empty when unknown.
    static QString processName(qint64 pid);
};
