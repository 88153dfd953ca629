#include "Helpers/Utilities/PZFileUtility.h"

#include "SDK/SdkFunctions.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZNetworkInterface.h"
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

namespace {

// Name searches ("(1)", "(2)", ...) give up after this many tries instead of spinning forever.
constexpr int kMaxNameTries = 1000;

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool lstatPath(const QString& path, struct stat* st)
{
    return !path.isEmpty() && ::lstat(nativePath(path).constData(), st) == 0;
}

bool itemExistsNoFollow(const QString& path)
{
    struct stat st;
    return lstatPath(path, &st);
}

// Joins the way a path component is appended: one "/" between, none doubled.
QString appendPathComponent(const QString& base, const QString& component)
{
    QString head = base;
    while (head.size() > 1 && head.endsWith(u'/'))
        head.chop(1);
    QString tail = component;
    while (tail.startsWith(u'/'))
        tail.remove(0, 1);
    if (tail.isEmpty())
        return head;
    if (head.isEmpty())
        return tail;
    return head.endsWith(u'/') ? head + tail : head + u'/' + tail;
}

QString lastPathComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (p == QStringLiteral("/"))
        return p;
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString pathExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const int dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1) : QString();
}

QString deletingPathExtension(const QString& path)
{
    const QString ext = pathExtension(path);
    if (ext.isEmpty())
        return path;
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p.left(p.size() - ext.size() - 1);
}

QString appendExtension(const QString& stem, const QString& ext)
{
    return ext.isEmpty() ? stem : stem + u'.' + ext;
}

bool removeItem(const QString& path)
{
    struct stat st;
    if (!lstatPath(path, &st))
        return false;
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(nativePath(path).constData()) == 0;
}

bool copyItem(const QString& from, const QString& to)
{
    struct stat st;
    if (!lstatPath(from, &st) || itemExistsNoFollow(to))
        return false;
    if (S_ISLNK(st.st_mode))
        return QFile::link(QFileInfo(from).symLinkTarget(), to);
    if (S_ISDIR(st.st_mode)) {
        if (!QDir().mkdir(to))
            return false;
        const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString& entry : entries) {
            if (!copyItem(appendPathComponent(from, entry), appendPathComponent(to, entry)))
                return false;
        }
        return true;
    }
    return QFile::copy(from, to);
}

// Moves like the platform's file manager: never over an existing item, across file systems by copying.
bool moveItem(const QString& from, const QString& to)
{
    if (!itemExistsNoFollow(from) || itemExistsNoFollow(to))
        return false;
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
        return true;
    if (errno != EXDEV)
        return false;
    if (!copyItem(from, to))
        return false;
    return removeItem(from);
}

bool hasExtensionIn(const QString& extension, std::initializer_list<const char*> list)
{
    if (extension.isEmpty())
        return false;
    for (const char* candidate : list) {
        if (extension.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString defaultMimeLookup(const QString& extension)
{
    return getFileMimeType(extension);
}

std::function<QString(const QString&)>& mimeLookup()
{
    static std::function<QString(const QString&)> lookup;
    return lookup;
}

bool setFileTime(const QString& path, const QVariant& seconds, bool modification)
{
    if (path.isEmpty() || !seconds.isValid() || !modification)
        return false;  // Linux file systems keep no settable creation time.
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds.toLongLong());
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0;
}

}  // namespace

bool isFilePathExist(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(path);
}

bool createDirectory(const QString& path)
{
    PZ_LOG("folder [%@]", path);
    if (path.isEmpty())
        return false;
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
    if (birth.isValid())
        attributes.insert(QLatin1String(FileAttributeKey::creationDate), birth);
    return attributes;
}

bool isRegularFileType(const QVariantMap& attributes)
{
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
    if (text.isNull())
        return true;
    static const QString special = QStringLiteral("\\:*?\"<>|");
    for (const QChar c : text) {
        if (special.contains(c))
            return true;
    }
    return false;
}

bool isHiddenPath(const QString& path)
{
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
        const QString root = QDir::cleanPath(sharedFolder);
        const QString clean = QDir::cleanPath(joined);
        if (clean != root && !clean.startsWith(root.endsWith(u'/') ? root : root + u'/')) {
            PZ_LOG_ERROR("path leaves the shared folder [%@]", relativePath);
            return QString();
        }
        return joined;
    }
    if (!relativePath.isEmpty()) {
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
    const QString stem = deletingPathExtension(path);
    const QString ext = pathExtension(path);
    QString target = appendExtension(stem + flag, ext);
    int n = 1;
    while (itemExistsNoFollow(target)) {
        PZ_LOG("error [%@] allready exist.", target);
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
    return lstatPath(path, &st) ? static_cast<uint64_t>(st.st_size) : 0;
}

uint64_t folderSizeAtPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 0;
    uint64_t total = 0;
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
    if (setFileTime(path, seconds, false))
        return true;
    PZ_LOG_ERROR("COULD NOT set file [%@] create time.", path);
    return false;
}

QVariant fileCreationSeconds(const QString& path)
{
    const QDateTime birth = QFileInfo(path).birthTime();
    if (path.isEmpty() || !birth.isValid())
        return QVariant();
    return QVariant::fromValue(static_cast<qulonglong>(birth.toSecsSinceEpoch()));
}

QVariant fileModificationSeconds(const QString& path)
{
    struct stat st;
    if (!lstatPath(path, &st))
        return QVariant();
    return QVariant::fromValue(static_cast<qulonglong>(st.st_mtim.tv_sec));
}

bool isPDFExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"pdf"});
}

bool isImageExtension(const QString& extension)
{
    return !extension.isEmpty() && fileMimeTypeForExtension(extension).startsWith(QLatin1String("image/"));
}

bool isPreviewableExtension(const QString& extension)
{
    return isImageExtension(extension) || isPDFExtension(extension);
}

bool isVideoExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"mp4", "m4v", "mov"});
}

bool isOtherVideoExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"wmv", "mpg", "mkv", "rm", "rmvb"});
}

bool isAudioExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"mp3", "m4a"});
}

bool isTextExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"txt", "rtf", "log", "doc", "docx", "h", "c", "cpp", "m", "htm", "html", "shtml", "css", "js"});
}

bool isRTFExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"rtf"});
}

bool isHTMLExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"html", "htm", "dtd"});
}

bool isFlashExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"swf", "flv"});
}

bool isEmailExtension(const QString& extension)
{
    return hasExtensionIn(extension, {"eml"});
}

bool isOfficeExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    const QString mime = fileMimeTypeForExtension(extension);
    if (mime.isEmpty())
        return false;
    if (mime.contains(QLatin1String("powerpoint")) || mime.contains(QLatin1String("msword"))
        || mime.contains(QLatin1String("excel")))
        return true;
    return mime.contains(QLatin1String("octet-stream")) && hasExtensionIn(extension, {"csv", "xls", "xlsx", "ppt", "pptx"});
}

QString fileMimeTypeForExtension(const QString& extension)
{
    if (extension.isEmpty())
        return QString();
    const auto& lookup = mimeLookup();
    return lookup ? lookup(extension) : defaultMimeLookup(extension);
}

void setFileMimeTypeLookup(std::function<QString(const QString&)> lookup)
{
    mimeLookup() = std::move(lookup);
}

QString bindersFolderPath()
{
    static const QString path = appendPathComponent(Paths::homeFolder(), QStringLiteral("QoBindersFolder"));
    return path;
}

QString hiddenDataFolder()
{
    const QString path = appendPathComponent(Paths::homeFolder(), QStringLiteral(".Plenzo"));
    if (!isFilePathExist(path))
        createDirectory(path);
    return path;
}

bool removeHiddenDataFolder()
{
    return removeItem(appendPathComponent(Paths::homeFolder(), QStringLiteral(".Plenzo")));
}

QString RealHomeDirectory()
{
    const struct passwd* entry = ::getpwuid(::getuid());
    if (!entry || !entry->pw_dir)
        return QString();
    return QFile::decodeName(entry->pw_dir);
}

QString getCreatedSharedItemIniFile(const QString& name)
{
    const QString folder = hiddenDataFolder();
    QString path = appendPathComponent(folder, name + QStringLiteral(".ini"));
    removeItem(path);
    for (int n = 1;; ++n) {
        const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        if (n > kMaxNameTries)
            return QString();
        path = appendPathComponent(folder, name + QStringLiteral("(") + QString::number(n) + QStringLiteral(").ini"));
    }
    PZ_LOG("ini [%@]", path);
    return path;
}

QString createItemInBindersFolder(const QString& name, bool isDirectory)
{
    const QString folder = bindersFolderPath();
    if (!isFilePathExist(folder) && !createDirectory(folder))
        return QString();
    const QString first = appendPathComponent(folder, name);
    QString path = first;
    for (int n = 1; itemExistsNoFollow(path); ++n) {
        if (n > kMaxNameTries)
            return QString();
        const QString suffix = QStringLiteral("(") + QString::number(n) + u')';
        path = isDirectory ? first + suffix : appendExtension(deletingPathExtension(first) + suffix, pathExtension(first));
    }
    if (isDirectory)
        return createDirectory(path) ? path : QString();
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return QString();
    ::close(fd);
    return path;
}

QString createLinkOnTolvaneFolder(const QString& target)
{
    const QString folder = bindersFolderPath();
    if (!isFilePathExist(folder))
        createDirectory(folder);
    const QString cleanTarget = QDir::cleanPath(target);
    if (cleanTarget == folder || cleanTarget.startsWith(folder + u'/')) {
        PZ_LOG("Don't need create Tolvane sub folder link: [%@]", target);
        return QString();
    }
    const QString base = appendPathComponent(folder, lastPathComponent(cleanTarget));
    QString link = base;
    for (int n = 1; !QFile::link(target, link); ++n) {
        if (n > kMaxNameTries)
            return QString();
        link = base + QStringLiteral(" (") + QString::number(n) + u')';
    }
    PZ_LOG("[%@] [%@] error [%@]", target, link, QStringLiteral("(null)"));
    return link;
}

bool removeLinkOnTolvaneFolder(const QString& link)
{
    clearCustomIcon(link);
    const bool removed = removeItem(link);
    PZ_LOG("[%@] error [%@]", link, removed ? QStringLiteral("(null)") : qt_error_string(errno));
    return true;
}

bool createAliasFile(const QString& target, const QString& folder, const QString& name)
{
    // Alias files do not exist here; a symbolic link is the nearest thing.
    if (target.isEmpty() || folder.isEmpty() || name.isEmpty())
        return false;
    return QFile::link(target, appendPathComponent(folder, name));
}

bool isAliasFile(const QString&)
{
    return false;
}

bool isInvisibleItem(const QString&)
{
    return false;
}

bool isSymbolicLinkPath(const QString& path)
{
    struct stat st;
    return lstatPath(path, &st) && S_ISLNK(st.st_mode);
}

bool isSyncableItem(const QString& path)
{
    if (path.isEmpty() || isHiddenPath(path) || isInvisibleItem(path) || isSymbolicLinkPath(path) || isAliasFile(path))
        return false;
    return !path.contains(QLatin1String(".conflict")) && !path.contains(QLatin1String(".syncing"));
}

QVariant syncableChildCount(const QString& directory)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return QVariant::fromValue<qulonglong>(0);
    qulonglong count = 0;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (isSyncableItem(appendPathComponent(directory, entry)))
            ++count;
    }
    return QVariant::fromValue(count);
}

bool setIconFromImageFile(const QString&, const QString&)
{
    return false;  // Items carry no custom icons here.
}

bool clearCustomIcon(const QString&)
{
    return true;
}

bool clearBindersFolderIcon()
{
    clearCustomIcon(bindersFolderPath());
    return true;
}

void setFolerIconByFolderPath(const QString& icon, const QString& folder)
{
    PZ_LOG("icon [%@] dir path [%@]", icon, folder);
}

QString syncCheckIconPath()
{
    return QStringLiteral(":/images/synccheck.icns");
}

QString syncCheckFolderIconPath()
{
    return QStringLiteral(":/images/synccheck.icns");
}

QString syncCheckFileIconPath()
{
    return QStringLiteral(":/images/synccheck.icns");
}

QString syncingIconPath()
{
    return QStringLiteral(":/images/syncing.icns");
}

QString syncErrorIconPath()
{
    return QStringLiteral(":/images/syncerror.icns");
}

QString syncConflictIconPath()
{
    return QStringLiteral(":/images/syncconflict.icns");
}

void refreshAllFinderItems()
{
    static const QString script = QStringLiteral(":/scripts/RefreshFinder.scpt");
    if (!QFile::exists(script)) {
        PZ_LOG_ERROR("*** ERROR ***: Unable to find Refresh Finder.applescript");
        return;
    }
    // No file manager here needs a refresh; the script is only ever looked up.
}

QString localIPAddress()
{
    const QString address = PZNetworkInterface::primaryIPv4Address();
    return address.isEmpty() ? QStringLiteral("error") : address;
}
