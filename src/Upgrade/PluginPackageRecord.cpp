/*
 * Zero-fills every field, so each reads as an empty string.
 */
#include "Upgrade/PluginPackageRecord.h"

#include <cstring>

void PluginPackageRecord::clear()
{
    std::memset(fields, 0, sizeof fields);
}
