#pragma once
// Unpacks a zip archive into a folder.
#include <QString>

class ZipFileRender {
public:
    // NO when the archive cannot be opened. Entries that would land outside
    // the folder (absolute names, "..", links on the way) are refused and make
    // the answer NO; every other entry is extracted, overwriting existing files.
    static bool unzipFile(const QString& archivePath, const QString& directory);
};
