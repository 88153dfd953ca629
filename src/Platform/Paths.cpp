/*
 * Maps folder names to Linux paths, preferring an absolute path from the XDG variables over a
 * default under the home folder. The private-folder functions also create what they name, while
 * the others only work out a string. No result is cached, so a changed environment shows at the
 * next call.
 */
#include "Platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString envFolder(const char* name, const QString& fallback)
{
    const QString value = QString::fromLocal8Bit(qgetenv(name));
    // The XDG rules ask for absolute paths, so a relative value counts as unset.
    return (value.isEmpty() || QDir::isRelativePath(value)) ? fallback : QDir::cleanPath(value);
}

}  // namespace

QString Paths::homeFolder()
{
    return QDir::homePath();
}

QString Paths::configFolder()
{
    return envFolder("XDG_CONFIG_HOME", homeFolder() + QStringLiteral("/.config"));
}

QString Paths::applicationSupportFolder()
{
    return envFolder("XDG_DATA_HOME", homeFolder() + QStringLiteral("/.local/share"));
}

QString Paths::internetPlugInsFolder()
{
    return homeFolder() + QStringLiteral("/.mozilla/plugins");
}

QString Paths::systemInternetPlugInsFolder()
{
    return QStringLiteral("/usr/lib/mozilla/plugins");
}

QString Paths::downloadsFolder()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return location.isEmpty() ? homeFolder() + QStringLiteral("/Downloads") : location;
}

bool Paths::createPrivateFolder(const QString& path)
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    const QFileInfo info(path);
    // mkpath also succeeds for a folder that was already there, so ownership has to be checked
    // afterwards. isDir() follows links, hence the separate link test.
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid())
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

// In the runtime and cache branches the path is returned even if the folder could not be made;
// only the shared folder is passed over on failure.
QString Paths::privateTempFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && !QDir::isRelativePath(runtime)) {
        // Only the user can write in the runtime folder.
        const QString base = QDir::cleanPath(runtime) + QStringLiteral("/ravelo");
        createPrivateFolder(base);
        return base;
    }
    // In the shared temporary folder anyone may take the name first: use it
    // only when it is ours, else a folder under the user's own cache.
    const QString shared = QDir::tempPath() + QStringLiteral("/ravelo-") + QString::number(::getuid());
    if (createPrivateFolder(shared))
        return shared;
    const QString own = envFolder("XDG_CACHE_HOME", homeFolder() + QStringLiteral("/.cache")) + QStringLiteral("/ravelo-runtime");
    createPrivateFolder(own);
    return own;
}

QString Paths::mapHomeRelativePath(const QString& relative)
{
    static const QString support = QStringLiteral("Library/Application Support");
    static const QString plugins = QStringLiteral("Library/Internet Plug-Ins");
    QString rest = relative;
    while (rest.startsWith(u'/'))
        rest.remove(0, 1);
    // The match must end at the name's end or at a slash, so "Library/Application Support2" stays
    // an ordinary home path. The slash is kept by mid(): "Library/Application Support/Ravelo"
    // becomes the data folder plus "/Ravelo".
    if (rest == support || rest.startsWith(support + u'/'))
        return applicationSupportFolder() + rest.mid(support.size());
    if (rest == plugins || rest.startsWith(plugins + u'/'))
        return internetPlugInsFolder() + rest.mid(plugins.size());
    return homeFolder() + u'/' + rest;
}
