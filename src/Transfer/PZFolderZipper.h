#pragma once
// Zips a chosen folder for upload: every file below it under its path relative
// to the folder, deflated, streamed in blocks so memory stays flat.
#include <QString>

#include <atomic>

class PZFolderZipper {
public:
    // NO when the archive cannot be written or a file cannot be read; the
    // partial archive is removed then. `stop` ends the work early (NO).
    static bool zipFolder(const QString& folder, const QString& archivePath, int level = 6,
                          const std::atomic_bool* stop = nullptr);
};
