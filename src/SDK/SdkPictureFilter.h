#pragma once
// The picture fields of what the service sends. The application opens and draws
// whatever file a picture names, so the SDK keeps only files of its own picture
// cache: a local path or file URL elsewhere is dropped before any object reads
// it. The record stays; the picture is left as if the service had sent none.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class SdkPictureFilter {
public:
    explicit SdkPictureFilter(const QString& cacheFolder);

    // Whether the text names a file directly inside the cache folder, with a
    // link there followed to where it ends.
    bool isOwn(const QString& text) const;
    // The object with every picture field that is neither empty nor own
    // removed, at any depth.
    QJsonObject filtered(const QJsonObject& json) const;

private:
    bool isForeign(QStringView key, const QJsonValue& value) const;
    bool isForeignPicture(const QJsonValue& value) const;
    bool holdsForeign(const QJsonValue& value) const;
    QJsonValue filteredValue(const QJsonValue& value) const;

    QString m_folder;
};
