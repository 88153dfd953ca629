/*
 * Defines the destructor out of line, anchoring the class's vtable here.
 */
#include "Search/PZGlobalSearchResultMoreItem.h"

PZGlobalSearchResultMoreItem::~PZGlobalSearchResultMoreItem() = default;
