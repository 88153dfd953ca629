/*
 * Answers questions about paths and changes the files behind them, mostly as guarded, logged
 * wrappers over the PZPathText helpers. Failure comes back as a value and not an exception: false,
 * zero, an empty string or map, or an invalid QVariant. Attributes are read into a map by
 * fileAttributesAtPath, which the file type tests then take, so several questions need one read.
 * Renaming to a flagged name builds on renameDirectory, and the visible child count on
 * isHiddenPath.
 */
#include "Helpers/Utilities/PZFileUtility.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZPathText.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PZPathText;

namespace {

bool setFileTime(const QString& path, const QVariant& seconds, bool modification)
{
    // An invalid variant is refused here, so an unknown time never overwrites the one on disk.
    if (path.isEmpty() || !seconds.isValid() || !modification)
        return false;  // Linux file systems keep no settable creation time.
    struct timespec times[2];
    // UTIME_OMIT leaves the access time as it is, and the kernel then ignores the matching tv_sec,
    // which is why that is not set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds.toLongLong());
    times[1].tv_nsec = 0;
    // With flags 0 a symbolic link is followed, so the time of its target changes and not that of
    // the link.
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0;
}

}  // namespace

bool isFilePathExist(const QString& path)
{
    if (path.isEmpty())
        return false;
    // QFileInfo::exists follows links, so a link whose target is gone counts as missing; where the
    // name itself matters, use itemExistsNoFollow as moveFilePathToSpecifiedFlag does.
    return QFileInfo::exists(path);
}

bool createDirectory(const QString& path)
{
    PZ_LOG("folder [%@]", path);
    if (path.isEmpty())
        return false;
    // Walks down from the root to find the first missing folder. For "/a/b/c" with only "/a"
    // present, the check fails at "/a/b", mkpath makes the rest in one call, and "/a/b/c" is then
    // found to exist. A path that already exists succeeds without creating anything.
    QString partial = QStringLiteral("/");
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (!partial.endsWith(u'/'))
            partial += u'/';
        partial += component;
        PZ_LOG("is exist path [%@]", partial);
        if (isFilePathExist(partial))
            continue;
        QDir dir;
        if (!dir.mkpath(path)) {
            PZ_LOG_ERROR("failed to create dir:[%@] error:[%@]", partial, qt_error_string(errno));
            return false;
        }
    }
    return true;
}

bool isDirectoryPath(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool isReadableFilePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Opening the file asks the kernel for the real answer, which permission bits alone would not
    // give. A folder opens for reading too, so it also counts as readable. O_CLOEXEC keeps the
    // descriptor out of a program started meanwhile by another thread.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QVariantMap fileAttributesAtPath(const QString& path)
{
    struct stat st;
    if (!lstatPath(path, &st))
        return {};
    // Stays "other" for what no branch below names, such as sockets and pipes.
    QString type = QStringLiteral("other");
    if (S_ISREG(st.st_mode))
        type = QStringLiteral("regular");
    else if (S_ISDIR(st.st_mode))
        type = QStringLiteral("directory");
    else if (S_ISLNK(st.st_mode))
        type = QStringLiteral("symlink");
    else if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode))
        type = QStringLiteral("device");
    QVariantMap attributes;
    attributes.insert(QLatin1String(FileAttributeKey::type), type);
    attributes.insert(QLatin1String(FileAttributeKey::size), static_cast<qulonglong>(st.st_size));
    attributes.insert(QLatin1String(FileAttributeKey::modificationDate),
                      QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec));
    QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    // Not every file system reports a birth time, so the key is left out when unknown and callers
    // must not count on it.
    if (birth.isValid())
        attributes.insert(QLatin1String(FileAttributeKey::creationDate), birth);
    return attributes;
}

bool isRegularFileType(const QVariantMap& attributes)
{
    // An empty map, as returned for a path that could not be read, gives an empty string here and
    // so false.
    return attributes.value(QLatin1String(FileAttributeKey::type)).toString() == QLatin1String("regular");
}

bool isDirectoryFileType(const QVariantMap& attributes)
{
    return attributes.value(QLatin1String(FileAttributeKey::type)).toString() == QLatin1String("directory");
}

bool isSymbolicLinkFileType(const QVariantMap& attributes)
{
    return attributes.value(QLatin1String(FileAttributeKey::type)).toString() == QLatin1String("symlink");
}

bool isDeviceFileType(const QVariantMap&)
{
    return false;
}

bool hasSpecialCharacters(const QString& text)
{
    // A null string counts as special, while an empty but non-null one does not.
    if (text.isNull())
        return true;
    // These are the characters Windows forbids in names, without the slash, so that a whole path
    // can be tested.
    static const QString special = QStringLiteral("\\:*?\"<>|");
    for (const QChar c : text) {
        if (special.contains(c))
            return true;
    }
    return false;
}

bool isHiddenPath(const QString& path)
{
    // The dot test looks at the last component only, whereas the character test below covers the
    // whole path, parent folders included.
    if (lastPathComponent(path).startsWith(u'.'))
        return true;
    if (hasSpecialCharacters(path)) {
        PZ_LOG_ERROR("specail Name Path [%@].", path);
        return true;
    }
    return false;
}

QVariant visibleChildCount(const QString& directory)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return QVariant::fromValue<qulonglong>(0);
    // QDir::System is needed to list broken links, sockets and pipes, which QDir otherwise leaves
    // out.
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    qulonglong count = 0;
    for (const QString& entry : entries) {
        if (!isHiddenPath(appendPathComponent(directory, entry)))
            ++count;
    }
    return QVariant::fromValue(count);
}

QString backslashToSlash(const QString& text)
{
    QString result = text;
    return result.replace(u'\\', u'/');
}

QString slashToBackslash(const QString& text)
{
    QString result = text;
    return result.replace(u'/', u'\\');
}

QString resolveAgentPath(const QString& sharedFolder, const QString& relativePath)
{
    if (!sharedFolder.isEmpty()) {
        // A device's path may not climb out of the folder the user shared.
        const QString joined = appendPathComponent(sharedFolder, relativePath);
        // Both sides are cleaned before comparing, so "." and ".." are resolved in the text first.
        // With the folder "/home/u/Share", the path "../x" becomes "/home/u/x" and is refused with
        // an empty string.
        const QString root = QDir::cleanPath(sharedFolder);
        const QString clean = QDir::cleanPath(joined);
        // The slash added to the root keeps a sibling such as "/home/u/Share2" from passing as a
        // child of "/home/u/Share"; a root of "/" already ends in one.
        if (clean != root && !clean.startsWith(root.endsWith(u'/') ? root : root + u'/')) {
            PZ_LOG_ERROR("path leaves the shared folder [%@]", relativePath);
            return QString();
        }
        return joined;
    }
    if (!relativePath.isEmpty()) {
        // Without a shared folder, everything up to the first colon is dropped: "C:/docs/a" gives
        // "/docs/a". A path with no colon is placed under the home folder.
        const int colon = relativePath.indexOf(u':');
        if (colon >= 0)
            return relativePath.mid(colon + 1);
    }
    return appendPathComponent(Paths::homeFolder(), relativePath);
}

bool deleteDirectory(const QString& path)
{
    PZ_LOG_ENTRY();
    if (path.isEmpty())
        return false;
    if (removeItem(path)) {
        PZ_LOG("success to delete dir:[%@]", path);
        return true;
    }
    PZ_LOG_ERROR("failed to delete dir:[%@]", path);
    return false;
}

bool renameDirectory(const QString& from, const QString& to)
{
    PZ_LOG("renameDirectory : from [%@] to [%@]", from, to);
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (moveItem(from, to)) {
        PZ_LOG("success to rename dir to:[%@]", to);
        return true;
    }
    PZ_LOG_ERROR("failed to rename dir to:[%@] ", to);
    return false;
}

bool moveFilePath(const QString& from, const QString& to)
{
    PZ_LOG_ENTRY();
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (moveItem(from, to)) {
        PZ_LOG("success to move file:[%@] to [%@]", from, to);
        return true;
    }
    PZ_LOG_ERROR("failed to move file:[%@] to [%@]", from, to);
    return false;
}

bool copyFilePath(const QString& from, const QString& to)
{
    PZ_LOG_ENTRY();
    if (from.isEmpty() || to.isEmpty())
        return false;
    if (copyItem(from, to)) {
        PZ_LOG("success to copy file:[%@] to [%@]", from, to);
        return true;
    }
    PZ_LOG_ERROR("failed to copy file:[%@] to [%@]", from, to);
    return false;
}

bool removeFilePath(const QString& path)
{
    PZ_LOG_ENTRY();
    if (path.isEmpty())
        return false;
    return removeItem(path);
}

bool moveFilePathToSpecifiedFlag(const QString& path, const QString& flag)
{
    PZ_LOG_ENTRY();
    if (path.isEmpty() || flag.isEmpty() || !itemExistsNoFollow(path))
        return false;
    // The flag goes between the stem and the extension, so the file keeps its type: "a.txt" with
    // ".conflict" becomes "a.conflict.txt", and if that is taken "a.conflict (1).txt", then "(2)".
    const QString stem = deletingPathExtension(path);
    const QString ext = pathExtension(path);
    QString target = appendExtension(stem + flag, ext);
    int n = 1;
    while (itemExistsNoFollow(target)) {
        PZ_LOG("error [%@] allready exist.", target);
        // The numbers 1 to kMaxNameTries are each tried once; if the last is taken as well, the
        // file stays where it is.
        if (n > kMaxNameTries)
            return false;
        target = appendExtension(stem + flag + QStringLiteral(" (") + QString::number(n) + u')', ext);
        ++n;
    }
    return renameDirectory(path, target);
}

bool moveFilePathToConflict(const QString& path)
{
    return moveFilePathToSpecifiedFlag(path, QStringLiteral(".conflict"));
}

uint64_t fileSizeAtPath(const QString& path)
{
    struct stat st;
    // A path that cannot be read gives 0, the same as an empty file, so 0 does not prove that the
    // file exists.
    return lstatPath(path, &st) ? static_cast<uint64_t>(st.st_size) : 0;
}

uint64_t folderSizeAtPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 0;
    uint64_t total = 0;
    // Links to folders are not entered, as FollowSymlinks is not given, so a link back to a parent
    // cannot make the walk endless. Subfolders are entries too and add their own st_size to the
    // sum.
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        total += fileSizeAtPath(it.next());
    return total;
}

bool setFilePathLastModification(const QString& path, const QVariant& seconds)
{
    if (setFileTime(path, seconds, true))
        return true;
    PZ_LOG_ERROR("COULD NOT set file [%@] last modification.", path);
    return false;
}

bool setFilePathCreateTime(const QString& path, const QVariant& seconds)
{
    // The false flag makes setFileTime refuse, so this logs an error and returns false for every
    // path.
    if (setFileTime(path, seconds, false))
        return true;
    PZ_LOG_ERROR("COULD NOT set file [%@] create time.", path);
    return false;
}

QVariant fileCreationSeconds(const QString& path)
{
    const QDateTime birth = QFileInfo(path).birthTime();
    // Invalid means unknown, which keeps it apart from a real time of 0, the start of 1970.
    if (path.isEmpty() || !birth.isValid())
        return QVariant();
    return QVariant::fromValue(static_cast<qulonglong>(birth.toSecsSinceEpoch()));
}

QVariant fileModificationSeconds(const QString& path)
{
    struct stat st;
    if (!lstatPath(path, &st))
        return QVariant();
    // The fraction is dropped, which matches setFileTime writing whole seconds: a time set on a
    // regular file reads back equal.
    return QVariant::fromValue(static_cast<qulonglong>(st.st_mtim.tv_sec));
}
