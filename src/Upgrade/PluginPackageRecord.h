#pragma once
// The package record read from the configuration's scrambled "application_pkg":
// seven fields of 128 wide characters, zero-filled, only four of them written.
#include <cwchar>

static_assert(sizeof(wchar_t) == 4, "the record's fields are 32-bit wide characters");

struct PluginPackageRecord {
    static constexpr int kFieldCount = 7;
    static constexpr int kFieldLength = 128;
    // Longest value kept: two zeros always follow it.
    static constexpr int kMaxValueLength = kFieldLength - 2;

    enum Field {
        ApplicationPkg = 3,
        ApplicationFolder = 4,
        ApplicationVer = 5,
        ApplicationName = 6,
    };

    wchar_t fields[kFieldCount][kFieldLength] = {};

    void clear();
    const wchar_t* field(Field which) const { return fields[which]; }
};
