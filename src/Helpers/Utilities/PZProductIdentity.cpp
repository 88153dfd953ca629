/*
 * Supplies the fixed product name and platform, reads version and build from the bundle's
 * information, and joins name, version and build into the SDK's application name.
 */
#include "Helpers/Utilities/PZProductIdentity.h"

#include "Platform/Bundle.h"
#include "Platform/Paths.h"
#include "Platform/StringFormat.h"

QString productName()
{
    return QStringLiteral("Ravelo Mac");
}

QString productVersion()
{
    return Bundle::infoValue(QStringLiteral("CFBundleShortVersionString"));
}

QString productBuildNumber()
{
    return Bundle::infoValue(QStringLiteral("CFBundleVersion"));
}

QString productPlatform()
{
    return QStringLiteral("MacOSX");
}

QString sdkAppName()
{
    // Only a null value becomes "(null)"; an empty one stays empty. Version "2.1" without a build
    // ends in "/2.1/(null)".
    const QString version = productVersion();
    const QString build = productBuildNumber();
    // An absent value is formatted the way the platform prints a missing object.
    return StringFormat::fill(QStringLiteral("%@/%@/%@"), productName(),
                              version.isNull() ? QStringLiteral("(null)") : version,
                              build.isNull() ? QStringLiteral("(null)") : build);
}

QString userDataFolder()
{
    return Paths::mapHomeRelativePath(QStringLiteral("Library/Application Support/Ravelo/User"));
}
