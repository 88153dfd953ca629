#pragma once
// Unpacks a zip archive into a folder.
#include <QString>

#include <optional>

class ZipFileRender {
public:
    // NO when the archive cannot be opened. Entries that would land outside
    // the folder (absolute names, "..", links on the way) are refused and make
    // the answer NO; every other entry is extracted, overwriting existing files.
    static bool unzipFile(const QString& archivePath, const QString& directory);
    // An entry's name as the library left it in `buffer`, which it fills with
    // at most `room` bytes of it and ends only when it is shorter; `length` is
    // the name's length as the archive gives it. None when it does not fit:
    // nothing past what the library wrote is ever read.
    static std::optional<QString> entryName(const char* buffer, quint64 room, quint64 length);
};
