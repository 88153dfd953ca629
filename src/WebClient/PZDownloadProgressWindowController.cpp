/*
 * Streams a network reply into a temporary file and moves a progress bar along with it. A request
 * resets the state and starts the reply; the first data, or the finish of an answer without a
 * body, triggers the check of status and headers, which opens the file. Later data is appended,
 * and the finish commits the file, hides the sheet and calls the completion. Failure and Cancel
 * both drop the reply and the file, and neither calls the completion.
 */
#include "WebClient/PZDownloadProgressWindowController.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "Platform/Paths.h"
#include "Transfer/PZDownloadFileName.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

PZDownloadProgressWindowController::PZDownloadProgressWindowController(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    m_window = new QDialog;
    auto* layout = new QVBoxLayout(m_window);
    m_messageTextField = new QLabel(m_window);
    m_messageTextField->setMinimumWidth(320);
    layout->addWidget(m_messageTextField);
    auto* row = new QHBoxLayout;
    m_progressIndicator = new QProgressBar(m_window);
    m_progressIndicator->setTextVisible(false);
    m_cancelButton = new QPushButton(m_window);
    row->addWidget(m_progressIndicator, 1);
    row->addWidget(m_cancelButton);
    layout->addLayout(row);
    connect(m_cancelButton, &QPushButton::clicked, this, &PZDownloadProgressWindowController::cancelButtonClick);
    // Escape is Cancel.
    connect(m_window, &QDialog::rejected, this, &PZDownloadProgressWindowController::cancelButtonClick);
    m_cancelButton->setText(localizedString(QStringLiteral("Cancel")));
    setIndeterminate(true);
}

// The reply is cut off first, so it cannot call back while the window goes away. The window may
// already be gone with the parent it was given; the QPointer is then null and the delete does
// nothing.
PZDownloadProgressWindowController::~PZDownloadProgressWindowController()
{
    stop();
    delete m_window;
}

void PZDownloadProgressWindowController::setIndeterminate(bool on)
{
    if (on) {
        // Qt shows a bar whose minimum and maximum are both 0 as busy; a maximum of 0 is also how
        // the other methods recognise that state.
        m_progressIndicator->setRange(0, 0);
    } else if (m_progressIndicator->maximum() == 0) {
        // Only a busy bar is reset here, so a bar already showing progress keeps its position.
        m_progressIndicator->setRange(0, kBarRange);
        m_progressIndicator->setValue(0);
    }
}

bool PZDownloadProgressWindowController::isIndeterminate() const
{
    return m_progressIndicator->maximum() == 0;
}

double PZDownloadProgressWindowController::progressValue() const
{
    if (isIndeterminate())
        return 0;
    return double(m_progressIndicator->value()) / kBarRange;
}

void PZDownloadProgressWindowController::downloadRequest(const QNetworkRequest& request, QWidget* window,
                                                         Completion completion)
{
    // A download still running is dropped without its completion being called, before the state
    // below is reset for the new one.
    stop();
    m_sheetWindow = window;
    m_completionBlock = std::move(completion);
    m_filePath.clear();
    m_expectedContentLength = -1;
    m_downloadedSoFar = 0;
    m_responded = false;
    m_failed = false;
    m_messageTextField->clear();
    setIndeterminate(true);

    if (window) {
        // Changing the parent hides a widget, so show() has to come after this.
        m_window->setParent(window, Qt::Sheet);
        m_window->setWindowModality(Qt::WindowModal);
    }
    m_window->show();

    QNetworkRequest copy(request);
    // Redirects are followed, except from https to http.
    copy.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_urlDownload = m_network->get(copy);
    connect(m_urlDownload, &QNetworkReply::readyRead, this, &PZDownloadProgressWindowController::didReceiveData);
    connect(m_urlDownload, &QNetworkReply::finished, this, &PZDownloadProgressWindowController::downloadDidFinish);
}

// Runs once per download, before the first write. On success the file is open; on failure stop()
// has already cleared both the reply and the file, so callers must test m_failed before touching
// either.
void PZDownloadProgressWindowController::didReceiveResponse()
{
    m_responded = true;
    const int status = m_urlDownload->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer without a status code reads as 0 and fails here too.
    if (status < 200 || status > 299) {
        didFailWithError(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    const QVariant length = m_urlDownload->header(QNetworkRequest::ContentLengthHeader);
    m_expectedContentLength = length.isValid() ? length.toLongLong() : -1;
    // Without a length, or with a length of 0, the bar stays busy.
    if (m_expectedContentLength >= 1) {
        setIndeterminate(false);
        m_downloadedSoFar = 0;
    }
    // The server's name is only a suggestion: nothing but a plain name is used.
    const QString name = PZDownloadFileName::plainName(
        PZDownloadFileName::suggestedName(m_urlDownload->rawHeader("Content-Disposition"), m_urlDownload->url()));
    const QString folder = Paths::downloadsFolder();
    QDir().mkpath(folder);
    const QString destination = QDir(folder).filePath(name);
    m_messageTextField->setText(name);
    m_file = std::make_unique<QSaveFile>(destination);
    if (!m_file->open(QIODevice::WriteOnly)) {
        didFailWithError(m_file->errorString());
        return;
    }
    // Set when the file opens, not when it is complete: the path is also there during the download
    // and after a later failure.
    m_filePath = destination;
}

void PZDownloadProgressWindowController::didReceiveData()
{
    if (!m_urlDownload || m_failed)
        return;
    if (!m_responded)
        didReceiveResponse();
    if (m_failed)
        return;
    const QByteArray bytes = m_urlDownload->readAll();
    if (m_file->write(bytes) != bytes.size()) {
        didFailWithError(m_file->errorString());
        return;
    }
    m_downloadedSoFar += bytes.size();
    // The bar goes back to busy when the length is unknown or all announced bytes have arrived,
    // since the commit is still to come.
    if (m_expectedContentLength < 1 || m_downloadedSoFar >= m_expectedContentLength) {
        setIndeterminate(true);
        return;
    }
    // With 2500 of 10000 bytes the fraction is 0.25 and the bar stands at 250 of 1000.
    const float fraction = float(m_downloadedSoFar) / float(m_expectedContentLength);
    m_progressIndicator->setValue(int(fraction * kBarRange));
}

void PZDownloadProgressWindowController::downloadDidFinish()
{
    if (!m_urlDownload || m_failed)
        return;
    if (m_urlDownload->error() != QNetworkReply::NoError) {
        didFailWithError(m_urlDownload->errorString());
        return;
    }
    // Picks up bytes not yet read. For an empty body this is also where the response is checked
    // and the file opened, so the commit below has a file to work on.
    didReceiveData();
    if (m_failed)
        return;
    // QSaveFile puts the temporary file in the destination's place only here.
    if (!m_file->commit()) {
        didFailWithError(m_file->errorString());
        return;
    }
    m_file.reset();
    // This runs inside the reply's own signal, so the reply must not be deleted directly.
    m_urlDownload->deleteLater();
    m_urlDownload = nullptr;
    PZ_LOG(">%@", QStringLiteral("downloadDidFinish"));
    endSheet();
    if (m_completionBlock)
        m_completionBlock(m_filePath);
}

void PZDownloadProgressWindowController::didFailWithError(const QString& description)
{
    m_failed = true;
    // The address is read before stop(), which clears the reply.
    const QString url = m_urlDownload ? PZDownloadFileName::urlForLog(m_urlDownload->url()) : QString();
    PZ_LOG(">Download failed! Error - %@ %@", description, url);
    stop();
    // The sheet stays up, standing still, until Cancel.
    setIndeterminate(false);
}

void PZDownloadProgressWindowController::stop()
{
    if (m_urlDownload) {
        // abort() emits finished(); without disconnecting first, downloadDidFinish() would run and
        // report a deliberate stop as a failure.
        m_urlDownload->disconnect(this);
        m_urlDownload->abort();
        m_urlDownload->deleteLater();
        m_urlDownload = nullptr;
    }
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

// Also serves to dismiss the sheet after a failure, when there is nothing left to stop. m_failed
// is left alone, so hasFailed() still answers for that download.
void PZDownloadProgressWindowController::cancelButtonClick()
{
    stop();
    setIndeterminate(false);
    m_progressIndicator->setValue(0);
    endSheet();
}

void PZDownloadProgressWindowController::endSheet()
{
    // Hidden rather than closed: closing a visible QDialog rejects it, which would lead back into
    // cancelButtonClick().
    if (m_window && m_window->isVisible())
        m_window->hide();
}
