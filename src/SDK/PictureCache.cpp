/*
 * Answers with a cached picture or starts one download for it. localPath() checks the name, looks
 * for the file and otherwise hands an HttpConnection the remote name as its tag; both delegate
 * calls meet in finished(), which uses that tag to find the entry and the file again.
 */
#include "SDK/PictureCache.h"

#include "SDK/HttpConnection.h"
#include "SDK/SdkConfig.h"
#include "SDK/SdkLog.h"
#include "SDK/SdkPictureFilter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

PictureCache::PictureCache(const QString& folder, const QString& baseURL, QObject* parent)
    : QObject(parent)
    , m_folder(folder)
    , m_baseURL(baseURL)
{
    QDir().mkpath(m_folder);
}

QString PictureCache::filePathFor(const QString& remote) const
{
    // Named by a digest of the service's name for it: nothing from outside
    // becomes part of a local path.
    const QByteArray digest = QCryptographicHash::hash(remote.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QDir(m_folder).filePath(QString::fromLatin1(digest));
}

QString PictureCache::localPath(const QString& remote)
{
    // "/pictures/ab12" passes; a full address, a query or "/a/../b" does not.
    static const QRegularExpression servicePath(QStringLiteral("^/[A-Za-z0-9/._-]{1,500}$"));
    if (!servicePath.match(remote).hasMatch() || remote.contains(QLatin1String("..")))
        return {};
    const QString path = filePathFor(remote);
    const QFileInfo file(path);
    if (file.isSymLink() && !SdkPictureFilter(m_folder).isOwn(path)) {
        // Planted: neither read nor written through; the picture is fetched anew.
        QFile::remove(path);
    } else if (file.isFile()) {
        return path;
    }
    if (!m_fetching.contains(remote)) {
        auto* connection = new HttpConnection(this, remote, this);
        m_fetching.insert(remote, connection);
        // The result can be ignored: on a fresh connection a refusal is followed by onError, which
        // clears the entry in m_fetching.
        connection->downloadFile(SdkConfig::httpURL(m_baseURL, remote), path);
    }
    return {};
}

void PictureCache::onReadyWithTagWithStatusCode(HttpConnection* connection, const QString& tag, qint32 statusCode)
{
    // Other statuses count as failures although their body has already been saved at the path;
    // finished() removes it.
    finished(connection, tag, statusCode == 200);
}

void PictureCache::onError(HttpConnection* connection, const QString& tag, const HttpError&)
{
    finished(connection, tag, false);
}

void PictureCache::finished(HttpConnection* connection, const QString& remote, bool ok)
{
    m_fetching.remove(remote);
    // Must not be a plain delete: remote refers to the connection's own tag and is still used
    // below.
    connection->deleteLater();
    const QString path = filePathFor(remote);
    if (!ok) {
        // A later ask tries again; an error page is never a picture.
        QFile::remove(path);
        SdkLog::write(QStringLiteral("a picture could not be fetched"));
        return;
    }
    emit pictureReady(remote, path);
}
