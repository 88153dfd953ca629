#pragma once
// Zips a chosen folder for upload: every file below it under its path relative
// to the folder, deflated, streamed in blocks so memory stays flat. A symbolic
// link that points inside the folder goes in as a link; one that points
// outside it (or anywhere by an absolute path) is left out and named.
#include <QString>
#include <QStringList>

#include <atomic>

class PZFolderZipper {
public:
    // NO when the archive cannot be written or a file cannot be read; the
    // partial archive is removed then. `stop` ends the work early (NO).
    // `leftOutLinks` gets the links left out, by their paths in the folder.
    static bool zipFolder(const QString& folder, const QString& archivePath, int level = 6,
                          const std::atomic_bool* stop = nullptr, QStringList* leftOutLinks = nullptr);
    // What the user is told of links left out; empty for none.
    static QString leftOutLinksText(const QStringList& links);
};
