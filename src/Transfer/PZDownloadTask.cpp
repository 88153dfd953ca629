#include "Transfer/PZDownloadTask.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/Paths.h"
#include "Transfer/PZDownloadFileName.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZTransferProgress.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

PZDownloadTask::PZDownloadTask(const QNetworkRequest& request, QNetworkAccessManager* network)
    : m_request(request)
    , m_network(network)
{
    initProgressWindow();
}

PZDownloadTask::~PZDownloadTask()
{
    close();
}

void PZDownloadTask::initProgressWindow()
{
    m_progressWindowController = std::make_unique<PZUploadProgressWindowController>(
        Bundle::image(QStringLiteral("empty_indicator_arrow_down")), localizedString(QStringLiteral("Preparing to download...")));
    m_progressWindowController->setDelegate(this);
    m_progressWindowController->window();
    m_progressWindowController->setIndeterminate(true);
}

void PZDownloadTask::run()
{
    if (m_closed || m_urlDownload)
        return;
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
    QNetworkRequest request = m_request;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_urlDownload = m_network->get(request);
    connect(m_urlDownload, &QNetworkReply::metaDataChanged, this, &PZDownloadTask::onMetaData);
    connect(m_urlDownload, &QNetworkReply::readyRead, this, &PZDownloadTask::onReadyRead);
    connect(m_urlDownload, &QNetworkReply::finished, this, &PZDownloadTask::onFinished);
}

void PZDownloadTask::close()
{
    m_closed = true;
    if (m_urlDownload) {
        QNetworkReply* reply = m_urlDownload;
        m_urlDownload = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PZDownloadTask::didReceiveResponse(qint64 expectedLength)
{
    m_expectedContentLength = expectedLength;
    if (m_expectedContentLength >= 1) {
        m_downloadedSoFar = 0;
        m_progressWindowController->setIndeterminate(false);
    }
}

void PZDownloadTask::didReceiveDataOfLength(qint64 length)
{
    m_downloadedSoFar += length;
    if (const auto value = PZTransferProgress::downloadProgress(m_downloadedSoFar, m_expectedContentLength)) {
        m_progressWindowController->setIndeterminate(false);
        m_progressWindowController->setProgress(*value);
    } else {
        m_progressWindowController->setIndeterminate(false);
    }
}

bool PZDownloadTask::decideDestination(const QString& suggestedName)
{
    const QString folder = m_downloadsFolder.isEmpty() ? Paths::downloadsFolder() : m_downloadsFolder;
    m_file = PZDownloadFileName::createUnique(folder, suggestedName);
    if (!m_file)
        return false;
    m_filePath = m_file->fileName();
    m_progressWindowController->setTitle(QFileInfo(m_filePath).fileName());
    return true;
}

void PZDownloadTask::onMetaData()
{
    if (m_responded || !m_urlDownload)
        return;
    const int status = m_urlDownload->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400)
        return;
    m_responded = true;
    if (status >= 400)
        return;
    const QVariant length = m_urlDownload->header(QNetworkRequest::ContentLengthHeader);
    didReceiveResponse(length.isValid() ? length.toLongLong() : -1);
    const QString name = PZDownloadFileName::suggestedName(m_urlDownload->rawHeader("Content-Disposition"), m_urlDownload->url());
    if (!decideDestination(name)) {
        PZ_LOG_ERROR("can't create a file for the download");
        m_urlDownload->abort();
    }
}

void PZDownloadTask::onReadyRead()
{
    if (!m_urlDownload || !m_file)
        return;
    const QByteArray data = m_urlDownload->readAll();
    if (data.isEmpty())
        return;
    if (m_file->write(data) != data.size()) {
        m_urlDownload->abort();
        return;
    }
    didReceiveDataOfLength(data.size());
}

void PZDownloadTask::onFinished()
{
    QNetworkReply* reply = m_urlDownload;
    if (!reply)
        return;
    m_urlDownload = nullptr;
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError && m_file)
        onReadyRead();
    const bool ok = reply->error() == QNetworkReply::NoError && m_file && m_file->flush();
    if (m_file)
        m_file->close();
    if (!ok) {
        QString description = reply->error() == QNetworkReply::NoError ? QStringLiteral("no file") : reply->errorString();
        description.replace(reply->url().toString(), PZDownloadFileName::urlForLog(reply->url()));
        // The URL may carry a signature in its query: only the rest is logged.
        PZ_LOG_ERROR("Download failed! Error - %@ %@", description, PZDownloadFileName::urlForLog(reply->url()));
        if (m_file)
            m_file->remove();
        if (m_delegate)
            m_delegate->downloadTaskFialed(this, description);
        return;
    }
    PZ_LOG("%@", QStringLiteral("downloadDidFinish"));
    PZRevealInFolder::reveal(m_filePath);
    if (m_delegate)
        m_delegate->downloadTaskSuccess(this);
}

void PZDownloadTask::uploadProgressWindowCancle(PZUploadProgressWindowController*)
{
    if (m_delegate)
        m_delegate->downloadTaskCancel(this);
    close();
}
