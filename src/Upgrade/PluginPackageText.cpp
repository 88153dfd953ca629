/*
 * Turns a doubly scrambled text into the fields of a package record. The parser runs the text
 * through two fixed buffers, splits the result into pairs and then into key and value, and hands
 * the values of known keys to a helper that widens and stores them. Unknown keys are skipped.
 */
#include "Upgrade/PluginPackageText.h"

#include "Helpers/Utilities/PZHexUtility.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kFirstPassSize = 1024;
constexpr int kSecondPassSize = 512;

struct KeyField {
    const char* key;
    PluginPackageRecord::Field field;
};

constexpr KeyField kKeys[] = {
    {"application_pkg", PluginPackageRecord::ApplicationPkg},
    {"application_folder", PluginPackageRecord::ApplicationFolder},
    {"application_name", PluginPackageRecord::ApplicationName},
    {"application_ver", PluginPackageRecord::ApplicationVer},
};

void storeValue(PluginPackageRecord& record, PluginPackageRecord::Field field, const std::string& value)
{
    const std::wstring wide = widenString(value.c_str());
    // A value that does not fit is dropped whole, not cut: 126 characters are stored, 127 leave
    // the field as it was.
    if (wide.size() > static_cast<size_t>(PluginPackageRecord::kMaxValueLength))
        return;
    wchar_t* target = record.fields[field];
    std::memset(target, 0, sizeof record.fields[field]);
    std::wmemcpy(target, wide.data(), wide.size());
}

}  // namespace

void splitString(const char* text, char separator, std::vector<std::string>& parts)
{
    if (!text)
        return;
    const char* start = text;
    // The terminator counts as a separator, so the last run is added too: "a;;b" with ';' gives
    // "a" and "b".
    for (const char* p = text;; ++p) {
        if (*p == separator || *p == '\0') {
            if (p > start)
                parts.emplace_back(start, static_cast<size_t>(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
}

std::wstring widenString(const char* text)
{
    if (!text || !*text)
        return std::wstring();
    const size_t length = std::mbstowcs(nullptr, text, 0);
    if (length == static_cast<size_t>(-1))
        return std::wstring();
    std::wstring wide(length, L'\0');
    // With room for exactly `length` characters no terminator is written; the string keeps its
    // own.
    std::mbstowcs(wide.data(), text, length);
    return wide;
}

int parsePluginPackageText(const char* text, PluginPackageRecord* record)
{
    if (!text || !*text || !record)
        return 0;
    record->clear();

    char hexText[kFirstPassSize];
    unscrambleHexString(text, hexText, kFirstPassSize);
    if (!hexText[0])
        return 0;
    char plain[kSecondPassSize];
    unscrambleHexString(hexText, plain, kSecondPassSize);
    if (!plain[0])
        return 0;

    std::vector<std::string> pieces;
    splitString(plain, ';', pieces);
    for (const std::string& piece : pieces) {
        std::vector<std::string> parts;
        splitString(piece.c_str(), ':', parts);
        // "key:" gives one part and is skipped; "key:a:b" stores only "a". When a key repeats, the
        // last value that fits wins.
        if (parts.size() < 2)
            continue;
        for (const KeyField& known : kKeys) {
            if (parts[0] == known.key) {
                storeValue(*record, known.field, parts[1]);
                break;
            }
        }
    }
    return 1;
}
