#pragma once
// Makes the search source of each result view where the process holds no
// session of its own (the web host); without one a view searches the SDK.
#include "Search/PZGlobalSearchSource.h"

#include <memory>

class PZGlobalSearchSourceMaker {
public:
    virtual ~PZGlobalSearchSourceMaker() = default;
    virtual std::unique_ptr<PZGlobalSearchSource> makeSearchSource() = 0;
};
