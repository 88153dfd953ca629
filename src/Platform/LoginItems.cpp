/*
 * Manages start at login through one desktop entry in the autostart folder: adding writes it anew,
 * removing deletes it, and the presence check reads it back. That file is the only state, so an
 * edit made to it by the user or the desktop counts at the next check.
 */
#include "Platform/LoginItems.h"

#include "Platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

QString LoginItems::autostartFilePath()
{
    return Paths::configFolder() + QStringLiteral("/autostart/ravelo.desktop");
}

QString LoginItems::execValue(const QString& executablePath)
{
    // Always quoted, so that no character of the path can split it; inside
    // quotes ", `, $ and \ are escaped.
    QString escaped;
    // A $ in the path becomes \$ here and \\$ after the doubling below; a single backslash ends up
    // as four.
    for (const QChar c : executablePath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    // The file format itself reads "\\" as one backslash, so escape once more.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    // A lone % would start a field code in an Exec value; %% stands for the character itself.
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + u'"';
}

bool LoginItems::add(const QString& executablePath, QString* error)
{
    QString exe = executablePath;
    // An empty path means the running program, which is known only while an application object
    // exists.
    if (exe.isEmpty() && QCoreApplication::instance())
        exe = QCoreApplication::applicationFilePath();
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("the path of the executable is unknown");
        return false;
    }
    const QString path = autostartFilePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    // Writes to a temporary file that replaces the entry at commit, so a failed write leaves an
    // existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=Ravelo\n"
        << "Exec=" << execValue(exe) << "\n"
        << "Icon=ravelo\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=true\n";
    // The stream buffers its text, so it must reach the file before the commit or the entry would
    // lack it.
    out.flush();
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool LoginItems::remove(QString* error)
{
    QFile file(autostartFilePath());
    // A missing file counts as removed, so calling this twice succeeds.
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString());
    return false;
}

bool LoginItems::isPresent()
{
    QFile file(autostartFilePath());
    // An entry that cannot be opened counts as absent, like a missing one.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Hidden counts only inside the main group, so each header switches the flag on or off.
        // Spaces are stripped before comparing, so "Hidden = True" also disables the entry.
        if (line.startsWith(u'['))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.remove(u' ').compare(QLatin1String("Hidden=true"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}
