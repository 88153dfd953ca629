#pragma once
// Size text and file tests of a binder file entry.
#include "SDK/CEntry.h"

#include <QString>

namespace CEntryExtension {

// Decimal units: "999", "1.00K", "1.50M", "1.00G".
QString getFormatLength(const CEntryPtr& entry);
// The modification time (seconds since 1970) as a localised date and time.
QString getFormatModified(const CEntryPtr& entry);
// A path that is present counts, even when empty.
bool hasVectorPath(const CEntryPtr& entry);
bool hasThumbnailPath(const CEntryPtr& entry);

}  // namespace CEntryExtension
