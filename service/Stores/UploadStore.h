#pragma once
// Pages and files users uploaded into binders: name, size, comment and where
// the bytes are (content digests). Rows are only written for complete uploads.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class ServiceDatabase;

struct UploadRow {
    qint64 id = 0;  // given by add
    QString boardId;
    QString userId;  // who uploaded it
    QString kind;    // "image", "video" or "document"
    int type = 50;   // page type: 10 photo, 30 video, 40 audio, 50 file, 70 clip
    QString name;
    qint64 size = 0;  // bytes
    QString comment;
    qint64 width = 0;
    qint64 height = 0;
    qint64 mediaLength = 0;  // seconds
    QString sha256;          // the file in the content store
    QString thumbnailSha256;
    qint64 createdMs = 0;  // 0: now

    // The page object of the wire format (the thumbnail as a service path).
    QJsonObject pageJson() const;
};

class UploadStore {
public:
    explicit UploadStore(ServiceDatabase& db);

    // Numbers the row; 0 when it could not be stored.
    qint64 add(UploadRow row);
    // Every upload in the order they landed; for the driver's read-back.
    QJsonArray list() const;
    // True when the user may download these stored bytes (a file or its
    // thumbnail): they uploaded them, or a binder in their list holds a page of them.
    bool readableBy(const QString& sha256, const QString& userId) const;

private:
    ServiceDatabase& m_db;
};
