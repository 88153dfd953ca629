#pragma once
// Which stored files are pictures (profile pictures, thumbnails). Only those
// are served at /pictures/, without a session: their digest is their name.
#include <QString>

class ServiceDatabase;

class PictureStore {
public:
    explicit PictureStore(ServiceDatabase& db);

    bool add(const QString& sha256, const QByteArray& mimeType);
    // The MIME type of a registered picture, or empty when it is none.
    QByteArray mimeTypeOf(const QString& sha256) const;

private:
    ServiceDatabase& m_db;
};
