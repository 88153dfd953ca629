#pragma once
// The SDK's local search matching: case- and diacritic-insensitive substrings.
#include <QString>

namespace SdkTextMatch {
QString fold(const QString& text);
// An empty key matches everything.
bool contains(const QString& text, const QString& key);
}
