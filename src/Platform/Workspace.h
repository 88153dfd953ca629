#pragma once
// Hand-over to the desktop: URLs in the default browser, files in their default
// application, and a file shown selected in the file manager.
#include <QDBusConnection>
#include <QString>
#include <QUrl>

class Workspace {
public:
    static bool openURL(const QUrl& url);
    static bool openFile(const QString& path);
    // Asks the file manager (org.freedesktop.FileManager1.ShowItems) to show the
    // item selected; without one, opens the folder that holds it.
    static bool revealInFolder(const QString& path);
    static bool revealInFolder(const QString& path, const QDBusConnection& bus);
};
