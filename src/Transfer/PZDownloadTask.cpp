/*
 * Downloads one address into a new file and reports the end to a delegate. run() sends the
 * request, onMetaData creates the file once the final headers are in, onReadyRead appends data and
 * moves the progress, and onFinished settles on succeed or fail. m_urlDownload is set while a
 * transfer runs, and the slots return early without it. A text in m_writeError stops further
 * writing and becomes the reason that onFinished reports.
 */
#include "Transfer/PZDownloadTask.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/Paths.h"
#include "Platform/StringFormat.h"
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
    setTitle(localizedString(QStringLiteral("Preparing to download...")));
    setIndeterminate(true);
}

PZDownloadTask::~PZDownloadTask()
{
    close();
}

QImage PZDownloadTask::coverImage() const
{
    return Bundle::image(QStringLiteral("empty_indicator_arrow_down"));
}

void PZDownloadTask::run()
{
    // A second call during a transfer does nothing, and a closed task does not start again.
    if (m_closed || m_urlDownload)
        return;
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
    QNetworkRequest request = m_request;
    // Redirects are followed, but not from https down to http.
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
        // abort() can emit finished at once. Clearing the pointer and disconnecting first keeps
        // onFinished from reporting a failure for a transfer that was closed on purpose.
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
        setIndeterminate(false);
    }
}

void PZDownloadTask::didReceiveDataOfLength(qint64 length)
{
    m_downloadedSoFar += length;
    if (const auto value = PZTransferProgress::downloadProgress(m_downloadedSoFar, m_expectedContentLength)) {
        setIndeterminate(false);
        setProgress(*value);
    } else {
        setIndeterminate(false);
    }
}

bool PZDownloadTask::decideDestination(const QString& suggestedName)
{
    m_file = PZDownloadFileName::createUnique(downloadsFolder(), suggestedName);
    if (!m_file)
        return false;
    // The file may have received a number, so path and title come from the file made, not from the
    // suggested name.
    m_filePath = m_file->fileName();
    setTitle(QFileInfo(m_filePath).fileName());
    return true;
}

void PZDownloadTask::onMetaData()
{
    if (m_responded || !m_urlDownload)
        return;
    const int status = m_urlDownload->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // These headers describe the redirect, not the file. m_responded stays false so that the next
    // response is still looked at.
    if (status >= 300 && status < 400)
        return;
    m_responded = true;
    // No file is made for an error answer, so its body is not saved as the download; onFinished
    // reports the status.
    if (status >= 400)
        return;
    const QVariant length = m_urlDownload->header(QNetworkRequest::ContentLengthHeader);
    // -1 stands for an unknown length, which leaves the expected size below 1 and skips the
    // completeness check at the end.
    didReceiveResponse(length.isValid() ? length.toLongLong() : -1);
    const QString name = PZDownloadFileName::suggestedName(m_urlDownload->rawHeader("Content-Disposition"), m_urlDownload->url());
    if (!decideDestination(name)) {
        PZ_LOG_ERROR("can't create a file for the download");
        // Set before abort(), since onFinished may run inside that call and reads it.
        m_writeError = localizedString(QStringLiteral("The file could not be created in the Downloads folder."));
        m_urlDownload->abort();
    }
}

void PZDownloadTask::onReadyRead()
{
    if (!m_urlDownload || !m_file || !m_writeError.isEmpty())
        return;
    const QByteArray data = m_urlDownload->readAll();
    if (data.isEmpty())
        return;
    if (m_file->write(data) != data.size()) {
        m_writeError = StringFormat::fill(localizedString(QStringLiteral("The file could not be written: %@")),
                                          m_file->errorString());
        m_urlDownload->abort();
        // onFinished may already have run inside abort(), so nothing more is done with the reply
        // or the file here.
        return;
    }
    didReceiveDataOfLength(data.size());
}

void PZDownloadTask::onFinished()
{
    QNetworkReply* reply = m_urlDownload;
    if (!reply)
        return;
    reply->deleteLater();
    // Takes what is still unread in the reply. It has to come before the pointer is cleared,
    // because onReadyRead returns without it, and before m_writeError is read, because this last
    // write can fail too.
    if (reply->error() == QNetworkReply::NoError && m_file)
        onReadyRead();
    m_urlDownload = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The first reason found wins. A write error goes first because the abort it caused also
    // leaves an error on the reply, and the status goes before the reply's more general text.
    QString reason = m_writeError;
    if (reason.isEmpty() && status >= 400) {
        const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
        // Reads like "The server answered 404 Not Found.", or just the number when the server sent
        // no phrase.
        reason = StringFormat::fill(localizedString(QStringLiteral("The server answered %@.")),
                                    phrase.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + phrase);
    }
    if (reason.isEmpty() && reply->error() != QNetworkReply::NoError) {
        // The URL may carry a signature in its query: only the rest is shown.
        reason = reply->errorString();
        reason.replace(reply->url().toString(), PZDownloadFileName::urlForLog(reply->url()));
    }
    if (reason.isEmpty() && !m_file)
        reason = localizedString(QStringLiteral("The server sent no file."));
    // 600 bytes received of 1000 announced is a failure even if the reply ended without an error.
    if (reason.isEmpty() && m_expectedContentLength > 0 && m_downloadedSoFar < m_expectedContentLength)
        reason = localizedString(QStringLiteral("The server sent only part of the file."));
    // Writes are buffered, so a full disk may show up only here. m_file is set at this point:
    // without it, a reason was given above.
    if (reason.isEmpty() && !m_file->flush())
        reason = StringFormat::fill(localizedString(QStringLiteral("The file could not be written: %@")), m_file->errorString());
    if (m_file)
        m_file->close();
    if (!reason.isEmpty()) {
        PZ_LOG_ERROR("Download failed! Error - %@ %@", reason, PZDownloadFileName::urlForLog(reply->url()));
        // A failed download does not keep its partial file.
        if (m_file)
            m_file->remove();
        fail(reason);
        return;
    }
    succeed(m_filePath);
}

void PZDownloadTask::succeed(const QString& path, bool reveal)
{
    m_filePath = path;
    PZ_LOG("%@", QStringLiteral("downloadDidFinish"));
    if (reveal)
        PZRevealInFolder::reveal(m_filePath);
    if (m_delegate)
        m_delegate->downloadTaskSuccess(this);
}

QString PZDownloadTask::downloadsFolder() const
{
    // A folder set on the task takes the place of the system's.
    return m_downloadsFolder.isEmpty() ? Paths::downloadsFolder() : m_downloadsFolder;
}

void PZDownloadTask::fail(const QString& reason)
{
    setTitle(localizedString(QStringLiteral("Download failed...")));
    setFailureMessage(reason);
    // Set last, so a listener to failedChanged finds the title and the reason already in place.
    setFailed(true);
    if (m_delegate)
        m_delegate->downloadTaskFialed(this, reason);
}

void PZDownloadTask::cancel()
{
    if (m_delegate)
        m_delegate->downloadTaskCancel(this);
    // Disconnects the reply before aborting it, so no failure is reported after the cancel.
    close();
}
