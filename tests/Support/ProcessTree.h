#pragma once
// A process and the processes under it, read from /proc: what a bench adds
// up when it measures a program together with the helpers it started.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace ProcessTree {

inline QByteArray procFile(const QString& pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is `pid`, and theirs; zombies left out.
inline QStringList descendants(const QString& pid)
{
    QStringList found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (name) state ppid ...": the name may hold spaces.
        const QByteArray stat = procFile(entry, "stat");
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (rest.value(0) != "Z" && rest.value(1) == pid.toLatin1())
            found << entry << descendants(entry);
    }
    return found;
}

inline long residentKilobytesOf(const QString& pid)
{
    for (const QByteArray& line : procFile(pid, "status").split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// `pid` and every process under it, in kilobytes; `processes` counts them.
inline long treeKilobytes(qint64 pid, int* processes)
{
    const QString self = QString::number(pid);
    const QStringList children = descendants(self);
    if (processes)
        *processes = int(children.size()) + 1;
    long total = residentKilobytesOf(self);
    for (const QString& child : children)
        total += residentKilobytesOf(child);
    return total;
}

}  // namespace ProcessTree
