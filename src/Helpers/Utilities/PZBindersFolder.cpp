/*
 * Creates, links and filters items in the binders folder below the home folder, and keeps small
 * ini files in a hidden folder beside it. The functions that make numbered names give up after
 * kMaxNameTries and then return a null string. isSyncableItem() decides by path which items count,
 * and syncableChildCount() applies it to each direct child. Several icon and alias functions
 * return constants, as such marks have no counterpart here.
 */
#include "Helpers/Utilities/PZBindersFolder.h"

#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZNetworkInterface.h"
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

QString bindersFolderPath()
{
    // Worked out on the first call and kept for the life of the process.
    static const QString path = appendPathComponent(Paths::homeFolder(), QStringLiteral("QoBindersFolder"));
    return path;
}

// Creates the folder when missing. The path comes back even if that failed, so success shows only
// when a file is opened in it.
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
    // Reads the home folder from the password database, which a changed HOME variable does not
    // affect.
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
        // O_EXCL makes the creation itself the test for a free name. For "a" the old a.ini is
        // removed and made anew; if that name stays blocked, a(1).ini is next.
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
        // Each suffix is added to the first name, so numbers do not pile up: a taken notes.txt
        // leads to notes(1).txt, then notes(2).txt, while a folder gets it after its whole name.
        path = isDirectory ? first + suffix : appendExtension(deletingPathExtension(first) + suffix, pathExtension(first));
    }
    if (isDirectory)
        return createDirectory(path) ? path : QString();
    // Should the name be taken since the check above, O_EXCL fails and a null string is returned
    // instead of opening the other file.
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
    // The added slash keeps a sibling such as QoBindersFolder2 from passing as inside.
    if (cleanTarget == folder || cleanTarget.startsWith(folder + u'/')) {
        PZ_LOG("Don't need create Tolvane sub folder link: [%@]", target);
        return QString();
    }
    const QString base = appendPathComponent(folder, lastPathComponent(cleanTarget));
    QString link = base;
    // QFile::link refuses a name in use, so a failed attempt moves on to the next. The number goes
    // after the extension: a.txt (1).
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
    // createAliasFile() makes symbolic links, which isSymbolicLinkPath() reports.
    return false;
}

bool isInvisibleItem(const QString&)
{
    return false;
}

bool isSymbolicLinkPath(const QString& path)
{
    struct stat st;
    // Looks at the entry itself and not where it points, so a dangling link counts too, while a
    // missing path gives false.
    return lstatPath(path, &st) && S_ISLNK(st.st_mode);
}

bool isSyncableItem(const QString& path)
{
    if (path.isEmpty() || isHiddenPath(path) || isInvisibleItem(path) || isSymbolicLinkPath(path) || isAliasFile(path))
        return false;
    // Tested on the whole path, so an item inside a folder named a.conflict is refused as well.
    return !path.contains(QLatin1String(".conflict")) && !path.contains(QLatin1String(".syncing"));
}

QVariant syncableChildCount(const QString& directory)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return QVariant::fromValue<qulonglong>(0);
    qulonglong count = 0;
    // Hidden and System bring in hidden items and dangling links, leaving the choice to
    // isSyncableItem().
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
    // Callers must compare with "error", since an empty text is not returned.
    return address.isEmpty() ? QStringLiteral("error") : address;
}
