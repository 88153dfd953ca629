/*
 * Passes URLs, files and folders to the desktop's handlers and reports whether the hand-over was
 * accepted. Showing a file first tries the file manager on the given bus, then falls back to
 * opening the containing folder.
 */
#include "Platform/Workspace.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

namespace {
constexpr int kShowItemsTimeoutMs = 3000;
}

bool Workspace::openURL(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool Workspace::openFile(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // The path is made absolute because a file URL built from a relative one would not tell the
    // handler where to look.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool Workspace::revealInFolder(const QString& path)
{
    return revealInFolder(path, QDBusConnection::sessionBus());
}

bool Workspace::revealInFolder(const QString& path, const QDBusConnection& bus)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (bus.isConnected()) {
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusConnectionInterface* names = bus.interface();
        // Activatable file managers are not running yet but still answer.
        const bool known = names
            && (names->isServiceRegistered(service).value()
                || names->activatableServiceNames().value().contains(service));
        if (known) {
            QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                               service, QStringLiteral("ShowItems"));
            call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
            // Blocks the caller for up to 3 seconds. An error or a timeout falls through to
            // opening the folder.
            const QDBusMessage reply = bus.call(call, QDBus::Block, kShowItemsTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage)
                return true;
        }
    }
    // absolutePath() leaves out the last component, so /tmp/a/b.png opens /tmp/a.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
