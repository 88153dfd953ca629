#pragma once
// One download of one URL into one file for the plug-in installer, reporting
// like the SDK's HttpConnection: progress, then exactly one of ready or error,
// each on a later turn of the main thread. Destroying it ends it silently.
#include <QObject>
#include <QString>
#include <QUrl>

class PluginDownloadConnection;

class PluginDownloadDelegate {
public:
    virtual ~PluginDownloadDelegate() = default;
    virtual void onProgress(PluginDownloadConnection* connection, const QString& tag, qint32 completedBytes,
                            qint32 totalBytes)
    {
        Q_UNUSED(connection); Q_UNUSED(tag); Q_UNUSED(completedBytes); Q_UNUSED(totalBytes);
    }
    virtual void onReadyWithTagWithStatusCode(PluginDownloadConnection* connection, const QString& tag,
                                              qint32 statusCode) = 0;
    virtual void onError(PluginDownloadConnection* connection, const QString& tag, const QString& description) = 0;
};

class PluginDownloadConnection : public QObject {
    Q_OBJECT
public:
    PluginDownloadConnection(PluginDownloadDelegate* delegate, const QString& tag, QObject* parent = nullptr)
        : QObject(parent), m_delegate(delegate), m_tag(tag)
    {
    }
    // Returns at once; the body replaces any file at `path`.
    virtual qint32 downloadFile(const QUrl& url, const QString& path) = 0;
    QString tag() const { return m_tag; }

protected:
    PluginDownloadDelegate* delegate() const { return m_delegate; }

private:
    PluginDownloadDelegate* m_delegate;
    QString m_tag;
};
