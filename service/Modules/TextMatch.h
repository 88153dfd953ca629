#pragma once
// Case- and diacritic-insensitive substring matching of names and texts.
#include <QString>

namespace TextMatch {
// Lower case, accents removed ("Ünïcode" → "unicode").
QString fold(const QString& text);
// An empty key matches everything.
bool contains(const QString& text, const QString& key);
}
