#pragma once
// Pictures of the service (profile pictures, binder thumbnails) as local files
// under <dataFolder>/cache/. The service names a picture by a path below its
// base URL ("/pictures/<digest>"); the cache answers with the local file once
// it is there and says so through pictureReady, so the owner of the object can
// update it and send its change callback.
#include "SDK/HttpConnectionDelegate.h"

#include <QHash>
#include <QObject>

class PictureCache : public QObject, public HttpConnectionDelegate {
    Q_OBJECT
public:
    PictureCache(const QString& folder, const QString& baseURL, QObject* parent = nullptr);

    // The cached file, or empty; an empty answer starts fetching the picture
    // (once at a time). Anything but a service path is never fetched.
    QString localPath(const QString& remote);
    // Where the picture is kept, whether or not it is there yet.
    QString filePathFor(const QString& remote) const;
    QString folder() const { return m_folder; }

signals:
    void pictureReady(const QString& remote, const QString& localPath);

private:
    void onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode) override;
    void onError(HttpConnection* connection, const QString& tag, const HttpError& error) override;
    void finished(HttpConnection* connection, const QString& remote, bool ok);

    QString m_folder;
    QString m_baseURL;
    QHash<QString, HttpConnection*> m_fetching;
};
