#pragma once
// One row of a search result section: a result or the "More..." marker.
#include <memory>

class PZGlobalSearchResultEntry {
public:
    virtual ~PZGlobalSearchResultEntry();
};

using PZGlobalSearchResultEntryPtr = std::shared_ptr<PZGlobalSearchResultEntry>;
