/*
 * Defines the destructor out of line, anchoring the class's vtable here.
 */
#include "Search/PZGlobalSearchResultEntry.h"

PZGlobalSearchResultEntry::~PZGlobalSearchResultEntry() = default;
