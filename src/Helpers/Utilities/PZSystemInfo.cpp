/*
 * Parses the system version file into keys and values and answers for name, version and type from
 * a fresh parse, so nothing is cached between calls. The type functions match the version text
 * against a small prefix table and fall back to a general value. The file's path is shared state
 * without a lock; a change takes effect at the next read.
 */
#include "Helpers/Utilities/PZSystemInfo.h"

#include "Platform/StringFormat.h"

#include <QFile>
#include <QHash>

namespace {

QString& versionFilePath()
{
    static QString path;
    return path;
}

QHash<QString, QString> readSystemVersionFile()
{
    QHash<QString, QString> values;
    const QString path = versionFilePath().isEmpty() ? QStringLiteral("/etc/os-release") : versionFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const int equals = line.indexOf(u'=');
        // An equals sign at 0 would leave an empty key, so such a line is skipped like one without
        // any.
        if (line.startsWith(u'#') || equals <= 0)
            continue;
        QString value = line.mid(equals + 1);
        // Strips one pair of matching quotes: VERSION_ID="22.04" is stored as 22.04. The size test
        // keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')) && value.endsWith(value.at(0)))
            value = value.mid(1, value.size() - 2);
        values.insert(line.left(equals), value);
    }
    return values;
}

QString productVersionText()
{
    return readSystemVersionFile().value(QStringLiteral("VERSION_ID"));
}

}  // namespace

QString osProductNameAndVersion()
{
    const QHash<QString, QString> values = readSystemVersionFile();
    return StringFormat::fill(QStringLiteral("%@ %@"), values.value(QStringLiteral("NAME")),
                              values.value(QStringLiteral("VERSION_ID")));
}

QString osTypeStringForVersion(const QString& version)
{
    static const char* const prefixes[] = {"10.8", "10.7", "10.6", "10.9"};
    static const char* const names[] = {"OS_TYPE_MAC_10_8", "OS_TYPE_MAC_10_7", "OS_TYPE_MAC_10_6", "OS_TYPE_MAC_10_9"};
    for (size_t i = 0; i < std::size(prefixes); ++i) {
        if (version.startsWith(QLatin1String(prefixes[i])))
            return QLatin1String(names[i]);
    }
    return QStringLiteral("OS_TYPE_MAC");
}

int osTypeCodeForVersion(const QString& version)
{
    // 10.10.5 begins with none of the first four prefixes and so reaches 150; an empty version
    // matches nothing and gives 100.
    static const char* const prefixes[] = {"10.8", "10.7", "10.6", "10.9", "10.10"};
    static const int codes[] = {130, 120, 110, 140, 150};
    for (size_t i = 0; i < std::size(prefixes); ++i) {
        if (version.startsWith(QLatin1String(prefixes[i])))
            return codes[i];
    }
    return 100;
}

QString osTypeString()
{
    return osTypeStringForVersion(productVersionText());
}

int osTypeCode()
{
    return osTypeCodeForVersion(productVersionText());
}

bool isSystemVersion10_8()
{
    return false;  // never that system here
}

void setSystemVersionFilePath(const QString& path)
{
    versionFilePath() = path;
}
