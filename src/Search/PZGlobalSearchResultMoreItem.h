#pragma once
// The "More..." row that asks the service for the next page of binders.
#include "Search/PZGlobalSearchResultEntry.h"

class PZGlobalSearchResultMoreItem : public PZGlobalSearchResultEntry {
public:
    ~PZGlobalSearchResultMoreItem() override;
    // Set while the next page loads: the row shows a spinner instead of its button.
    bool isProgreess = false;
};

using PZGlobalSearchResultMoreItemPtr = std::shared_ptr<PZGlobalSearchResultMoreItem>;
