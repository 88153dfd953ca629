/*
 * Scans the numeric entries of /proc, follows each exe link and climbs from the executable to the
 * nearest enclosing bundle, whose identifier is compared with the one asked for. Nothing is kept
 * between calls.
 */
#include "Platform/RunningApplications.h"

#include "Platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

QString RunningApplications::bundlePathOfExecutable(const QString& executable)
{
    QDir folder = QFileInfo(executable).absoluteDir();
    // For /opt/Foo.app/Contents/MacOS/Foo this starts in MacOS and climbs twice, to /opt/Foo.app;
    // the root itself is not tested.
    while (!folder.isRoot()) {
        if (QFileInfo::exists(folder.filePath(QStringLiteral("Contents/Info.plist"))))
            return folder.absolutePath();
        // A failed cdUp() leaves the folder unchanged, so going on would loop forever.
        if (!folder.cdUp())
            break;
    }
    return QString();
}

bool RunningApplications::isRunning(const QString& bundleIdentifier)
{
    // An empty identifier would match a bundle whose property list has none.
    if (bundleIdentifier.isEmpty())
        return false;
    QHash<QString, QString> identifierOfBundle;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        const QString executable = QFileInfo(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")).symLinkTarget();
        if (executable.isEmpty())
            continue;
        const QString bundle = bundlePathOfExecutable(executable);
        if (bundle.isEmpty())
            continue;
        auto it = identifierOfBundle.find(bundle);
        // Processes often share a bundle: its property list is read once per scan.
        if (it == identifierOfBundle.end()) {
            const QVariantMap info = PropertyList::dictionaryWithContentsOfFile(bundle + QStringLiteral("/Contents/Info.plist"));
            it = identifierOfBundle.insert(bundle, info.value(QStringLiteral("CFBundleIdentifier")).toString());
        }
        if (it.value() == bundleIdentifier)
            return true;
    }
    return false;
}
