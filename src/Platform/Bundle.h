#pragma once
// The application bundle: resources by name, version information and the
// product settings that the user does not edit.
#include <QImage>
#include <QPixmap>
#include <QString>

class Bundle {
public:
    // ":/images/NAME" with ".png" added when the name has no extension; a null image when absent.
    static QImage image(const QString& name);
    static QPixmap pixmap(const QString& name);
    static QString imageResourcePath(const QString& name);
    // Path of a sound resource, e.g. soundResourcePath("1356", "wav"); empty when absent.
    static QString soundResourcePath(const QString& name, const QString& type);

    // "CFBundleShortVersionString" and "CFBundleVersion". Tests may replace or
    // remove them; an empty optional override means "missing".
    static QString infoValue(const QString& key);
    static void setInfoValueForTesting(const QString& key, const QString& value, bool present = true);
    static void resetInfoValuesForTesting();

    // Product setting by key (see resources/product.json). The environment
    // variable RAVELO_<KEY_IN_UPPER_SNAKE_CASE> overrides the resource value.
    static QString productSetting(const QString& key);
    static QString environmentNameForSetting(const QString& key);
    // The service base URL, without a trailing slash.
    static QString serviceBaseURL();

    // Folder of the running executable; empty when unknown.
    static QString executableFolder();
};
