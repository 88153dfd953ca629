#pragma once
// One attachment the web client offers, fetched into the Downloads folder
// under a name of its own (an existing file is never replaced) and shown in
// the file manager when complete.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Transfer/PZBaseTask.h"
#include "Transfer/PZDownloadTaskDelegate.h"

#include <QNetworkRequest>
#include <QPointer>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

class PZDownloadTask : public PZBaseTask {
    Q_OBJECT
public:
    explicit PZDownloadTask(const QNetworkRequest& request, QNetworkAccessManager* network = nullptr);
    ~PZDownloadTask() override;

    void setDelegate(PZDownloadTaskDelegate* delegate) { m_delegate = delegate; }
    QImage coverImage() const override;
    void run() override;
    void close() override;
    // The delegate hears of the cancel first, then the transfer stops.
    void cancel() override;

    QNetworkRequest request() const { return m_request; }
    qint64 expectedContentLength() const { return m_expectedContentLength; }
    qint64 downloadedSoFar() const { return m_downloadedSoFar; }
    QString filePath() const { return m_filePath; }
    // Where new files go; the user's Downloads folder unless set.
    void setDownloadsFolder(const QString& folder) { m_downloadsFolder = folder; }

    // Steps of the transfer, in the order the network delivers them.
    void didReceiveResponse(qint64 expectedLength);
    void didReceiveDataOfLength(qint64 length);

protected:
    // Ends the download as failed: the window says why until the user cancels.
    void fail(const QString& reason);
    // The file is complete at `path`: shown in the file manager, unless
    // whoever wrote it has shown it already.
    void succeed(const QString& path, bool reveal = true);
    QString downloadsFolder() const;

private:
    bool decideDestination(const QString& suggestedName);
    void onMetaData();
    void onReadyRead();
    void onFinished();

    PZDelegatePointer<PZDownloadTaskDelegate> m_delegate;
    QNetworkRequest m_request;
    QNetworkAccessManager* m_network = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_ownNetwork;
    QPointer<QNetworkReply> m_urlDownload;
    std::unique_ptr<QFile> m_file;
    qint64 m_expectedContentLength = -1;
    qint64 m_downloadedSoFar = 0;
    QString m_filePath;
    QString m_downloadsFolder;
    QString m_writeError;
    bool m_responded = false;
    bool m_closed = false;
};
