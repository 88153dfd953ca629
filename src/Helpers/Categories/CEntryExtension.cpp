/*
 * Turns an entry's byte count and modification time into display text and tells whether its files
 * have paths. A null entry gives an empty text or false.
 */
#include "Helpers/Categories/CEntryExtension.h"

#include "Helpers/Categories/DateFormatterExtension.h"
#include "Platform/StringFormat.h"

#include <QDateTime>

namespace CEntryExtension {

QString getFormatLength(const CEntryPtr& entry)
{
    if (!entry)
        return {};
    const quint64 length = entry->getLength();
    // Converted to double so that the divisions below keep their fraction: 1536 gives "1.54K".
    const double value = static_cast<double>(length);
    // Plain counts have no decimals or unit; each later limit is reached only by values above the
    // one before.
    if (length <= 999)
        return StringFormat::fill(QStringLiteral("%llu"), length);
    if (length <= 999999)
        return StringFormat::fill(QStringLiteral("%.02fK"), value / 1000.0);
    if (length <= 999999999)
        return StringFormat::fill(QStringLiteral("%.02fM"), value / 1000000.0);
    return StringFormat::fill(QStringLiteral("%.02fG"), value / 1000000000.0);
}

QString getFormatModified(const CEntryPtr& entry)
{
    if (!entry)
        return {};
    const auto seconds = static_cast<qint64>(entry->getModified());
    return DateFormatterExtension::getLocalizedDateTimeString(QDateTime::fromSecsSinceEpoch(seconds));
}

// isNull, unlike isEmpty, is false for a path that is set but has no characters.
bool hasVectorPath(const CEntryPtr& entry) { return entry && !entry->getVectorPath().isNull(); }

bool hasThumbnailPath(const CEntryPtr& entry) { return entry && !entry->getThumbnailPath().isNull(); }

}  // namespace CEntryExtension
