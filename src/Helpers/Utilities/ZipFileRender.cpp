/*
 * Unpacks an archive entry by entry through function pointers bound to the system's unzip library
 * at first use. Each entry's name is checked for length and turned into a path below the root, its
 * folders are created, and its data is streamed to a new file. A refused entry does not stop the
 * loop, so a false result can still leave files written. The library works on a current entry, so
 * the calls must keep the order info, open, read, close, next.
 */
#include "Helpers/Utilities/ZipFileRender.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/SystemLibrary.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

namespace {

// The unzip library is opened by the first archive an installer unpacks, not
// by every start of the program.
struct Unzip {
    unzFile (*open64)(const void*) = nullptr;
    int (*close)(unzFile) = nullptr;
    int (*goToFirstFile)(unzFile) = nullptr;
    int (*goToNextFile)(unzFile) = nullptr;
    int (*currentFileInfo64)(unzFile, unz_file_info64*, char*, uLong, void*, uLong, char*, uLong) = nullptr;
    int (*openCurrentFile)(unzFile) = nullptr;
    int (*readCurrentFile)(unzFile, voidp, unsigned) = nullptr;
    int (*closeCurrentFile)(unzFile) = nullptr;
};

const Unzip* unzip()
{
    // Runs once; a failed load is remembered and not tried again in this process.
    static const Unzip loaded = [] {
        Unzip symbols;
        const SystemLibrary library("libminizip.so.1");
        if (library.bind(symbols.open64, "unzOpen64") && library.bind(symbols.close, "unzClose")
            && library.bind(symbols.goToFirstFile, "unzGoToFirstFile") && library.bind(symbols.goToNextFile, "unzGoToNextFile")
            && library.bind(symbols.currentFileInfo64, "unzGetCurrentFileInfo64")
            && library.bind(symbols.openCurrentFile, "unzOpenCurrentFile")
            && library.bind(symbols.readCurrentFile, "unzReadCurrentFile")
            && library.bind(symbols.closeCurrentFile, "unzCloseCurrentFile"))
            return symbols;
        // A partly bound set is dropped whole, so a non-null open64 means that every other pointer
        // is set as well.
        return Unzip();
    }();
    return loaded.open64 ? &loaded : nullptr;
}

// The entry's path below the folder, or empty when it would leave it.
QString safeRelativePath(const QString& name)
{
    // A backslash is refused outright, not taken as a separator, and an embedded NUL would cut the
    // path short in the system calls.
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return QString();
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString& part : parts) {
        // Refuses a drive prefix such as C: in the first part, and .. anywhere, even where a/../b
        // would still end inside the folder.
        if (part == QLatin1String("..") || (part.size() >= 2 && part.at(1) == u':' && part == parts.first()))
            return QString();
    }
    return parts.join(u'/');
}

// Creates the folders on the way, refusing any that is a link or not a folder.
bool preparePath(const QString& root, const QStringList& folders)
{
    QString current = root;
    for (const QString& folder : folders) {
        current += u'/' + folder;
        struct stat st;
        const QByteArray native = QFile::encodeName(current);
        // lstat looks at the link itself, so a link to a folder fails the S_ISDIR test below.
        if (::lstat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return false;
            continue;
        }
        if (::mkdir(native.constData(), 0755) != 0)
            return false;
    }
    return true;
}

bool extractCurrent(const Unzip& zip, unzFile archive, const QString& target)
{
    const QByteArray native = QFile::encodeName(target);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return false;
        ::unlink(native.constData());  // overwrite, and never write through a link
    }
    if (zip.openCurrentFile(archive) != UNZ_OK)
        return false;
    // O_EXCL makes the open fail if anything has appeared at the name since the unlink, instead of
    // writing into it.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    char buffer[65536];
    while (ok) {
        const int n = zip.readCurrentFile(archive, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            ok = false;
            break;
        }
        for (int written = 0; written < n;) {
            const ssize_t w = ::write(fd, buffer + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            written += static_cast<int>(w);
        }
    }
    // The close calls stand before "&& ok" so that they run even after a failure; otherwise the
    // descriptor or the open entry would stay open. Closing the entry is also where minizip
    // reports a CRC mismatch.
    if (fd >= 0)
        ok = ::close(fd) == 0 && ok;
    ok = zip.closeCurrentFile(archive) == UNZ_OK && ok;
    return ok;
}

}  // namespace

std::optional<QString> ZipFileRender::entryName(const char* buffer, quint64 room, quint64 length)
{
    // A name of exactly `room` bytes has no terminator from the library, which is why decoding
    // goes by length: with 4095 bytes of room, 4095 passes and 4096 is refused.
    if (length > room)
        return std::nullopt;
    return QString::fromUtf8(buffer, qsizetype(length));
}

bool ZipFileRender::unzipFile(const QString& archivePath, const QString& directory)
{
    const Unzip* zip = unzip();
    if (!zip) {
        PZ_LOG_ERROR("the unzip library could not be loaded");
        return false;
    }
    unzFile archive = zip->open64(QFile::encodeName(archivePath).constData());
    if (!archive)
        return false;
    const QString root = QDir::cleanPath(directory);
    bool allExtracted = QDir().mkpath(root);
    // When the root cannot be made, this status skips the loop while the archive is still closed
    // below.
    int status = allExtracted ? zip->goToFirstFile(archive) : UNZ_END_OF_LIST_OF_FILE;
    while (status == UNZ_OK) {
        char name[4096];
        unz_file_info64 info;
        if (zip->currentFileInfo64(archive, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            allExtracted = false;
            break;
        }
        // A longer name is refused, never read past what the library wrote.
        const std::optional<QString> named = entryName(name, sizeof name - 1, info.size_filename);
        const QString entry = named.value_or(QString());
        const QString relative = named ? safeRelativePath(entry) : QString();
        if (!named) {
            PZ_LOG_ERROR("refused zip entry with a name of %d bytes", int(info.size_filename));
            allExtracted = false;
        } else if (relative.isEmpty()) {
            PZ_LOG_ERROR("refused zip entry outside the folder [%@]", entry);
            allExtracted = false;
        } else {
            QStringList parts = relative.split(u'/');
            const bool isFolder = entry.endsWith(u'/');
            // takeLast leaves only the parent folders in parts: a/b.txt gives a, whereas the
            // folder entry a/b/ keeps both a and b to be created.
            const QString last = isFolder ? QString() : parts.takeLast();
            if (!preparePath(root, parts)) {
                PZ_LOG_ERROR("refused zip entry through a link [%@]", entry);
                allExtracted = false;
            } else if (!isFolder && !extractCurrent(*zip, archive, root + u'/' + relative)) {
                allExtracted = false;
            }
        }
        status = zip->goToNextFile(archive);
    }
    zip->close(archive);
    return allExtracted;
}
