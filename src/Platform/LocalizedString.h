#pragma once
// The string table: English keys to the texts shown. The table is the union of
// every ":/strings/*.json" resource; an unknown key gives the key itself.
#include <QString>

QString localizedString(const QString& key);
