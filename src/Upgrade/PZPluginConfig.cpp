/*
 * Turns the downloaded configuration text into the package path, folder and names used for an
 * upgrade. parse takes the plain plug-in name and a scrambled record from the JSON's os_mac
 * object, copies the record's fields into members and then judges them with the static path
 * checks. The members are assigned before those checks, so a caller must look at the Result before
 * using them.
 */
#include "Upgrade/PZPluginConfig.h"

#include "Helpers/Categories/StringExtension.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Upgrade/PluginPackageRecord.h"
#include "Upgrade/PluginPackageText.h"

#include <QVariantMap>

namespace {

// A missing key, or a value that is not a string such as a number, gives a null string instead of
// converted text.
QString stringValue(const QVariantMap& map, const char* key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

bool PZPluginConfig::isSingleComponent(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

bool PZPluginConfig::isRelativeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // split keeps empty parts, so "/a", "a//b" and "a/" each contain an empty component and are
    // refused.
    const QStringList parts = folder.split(u'/');
    for (const QString& part : parts) {
        if (!isSingleComponent(part))
            return false;
    }
    return true;
}

QString PZPluginConfig::lastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the whole text is returned; "a/b.zip" gives
    // "b.zip".
    return path.mid(path.lastIndexOf(u'/') + 1);
}

PZPluginConfig::Result PZPluginConfig::parse(const QString& text)
{
    const QVariantMap root = StringExtension::JSONValue(text).toMap();
    const QVariantMap mac = root.value(QStringLiteral("os_mac")).toMap();
    pluginName = stringValue(mac, "plugin_name");
    const QByteArray scrambled = cStringFromString(stringValue(mac, "application_pkg"));

    PluginPackageRecord record;
    // A refusal here has already replaced pluginName, while the other fields keep their earlier
    // values.
    if (parsePluginPackageText(scrambled.isNull() ? nullptr : scrambled.constData(), &record) == 0) {
        logTraceLineA("%s [line# %d] : *** ERROR ****** >failed.< *************", __PRETTY_FUNCTION__, __LINE__);
        return Result::RecordUnreadable;
    }

    applicationPkg = stringFromWideString(record.field(PluginPackageRecord::ApplicationPkg));
    applicationFolder = stringFromWideString(record.field(PluginPackageRecord::ApplicationFolder));
    installPath = QStringLiteral("~/Library/Application Support/") + applicationFolder;
    applicationName = stringFromWideString(record.field(PluginPackageRecord::ApplicationName));

    if (pluginName.isEmpty() || applicationPkg.isEmpty()) {
        logTraceLineA("%s [line# %d] : *** ERROR ****** >parse application config failed, application_pkg = nil< *************",
                      __PRETTY_FUNCTION__, __LINE__);
        return Result::NamesMissing;
    }
    // Every name from the service stays inside the folder it is joined to.
    if (!isSingleComponent(applicationName) || !isSingleComponent(lastComponent(applicationPkg))
        || !isRelativeFolder(applicationFolder)) {
        logTraceLineA("%s [line# %d] : *** ERROR ****** >failed.< *************", __PRETTY_FUNCTION__, __LINE__);
        return Result::NamesUnsafe;
    }
    return Result::Accepted;
}
