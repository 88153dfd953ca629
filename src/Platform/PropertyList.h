#pragma once
// Reads the XML form of a property list (a bundle's Info.plist): dictionaries,
// arrays, strings, numbers, booleans, dates and data.
#include <QString>
#include <QVariant>
#include <QVariantMap>

class PropertyList {
public:
    // The top-level dictionary; empty when the file is missing, not a property
    // list or its top level is not a dictionary.
    static QVariantMap dictionaryWithContentsOfFile(const QString& path);
    static QVariant valueFromXml(const QByteArray& xml, bool* ok = nullptr);
};
