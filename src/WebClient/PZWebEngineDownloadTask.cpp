#include "WebClient/PZWebEngineDownloadTask.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientPartFolders.h"
#include "Platform/LocalizedString.h"
#include "SDK/SdkFunctions.h"
#include "Platform/StringFormat.h"
#include "Transfer/PZDownloadFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

#include <QHash>
#include <QSet>

#include <utility>

#include <cstdio>

namespace {
const QString kPartPrefix = PZWebClientPartFolders::prefix();
// The engine writes the file under its name with ".download" appended until
// it is complete: the name leaves room for that within the file system's limit.
constexpr int kEngineNameBytes = PZDownloadFileName::kMaxNameBytes - int(sizeof(".download") - 1);

// The part folders of the downloads of this run.
QSet<QString>& livePartFolders()
{
    static QSet<QString> folders;
    return folders;
}

// The tasks of the engine's downloads by the download's id, while the engine
// may still resume it.
QHash<quint32, QPointer<PZWebEngineDownloadTask>>& holders()
{
    static QHash<quint32, QPointer<PZWebEngineDownloadTask>> tasks;
    return tasks;
}

// Part folders no download of this run owns were left by a run that ended mid-download.
void removeStalePartFolders(const QString& downloads)
{
    PZWebClientPartFolders::removeAllBut(downloads, livePartFolders());
}
}  // namespace

PZWebEngineDownloadTask::PZWebEngineDownloadTask(QWebEngineDownloadRequest* download)
    : PZDownloadTask(QNetworkRequest(download ? download->url() : QUrl()))
    , m_download(download)
    , m_suggestedName(download ? download->suggestedFileName() : QString())
{
}

PZWebEngineDownloadTask::~PZWebEngineDownloadTask()
{
    close();
    holders().removeIf([this](const auto& it) { return !it.value() || it.value() == this; });
}

bool PZWebEngineDownloadTask::takeOverResumed(QWebEngineDownloadRequest* download)
{
    if (!download)
        return false;
    const auto it = holders().constFind(download->id());
    if (it == holders().constEnd() || !it.value())
        return false;
    PZWebEngineDownloadTask* task = it.value();
    if (task->m_download == download)
        return true;
    // Its window already says how it ended.
    if (task->m_ended || task->m_partFolder.isEmpty()) {
        download->cancel();
        return true;
    }
    if (task->m_download)
        task->m_download->disconnect(task);
    task->m_download = download;
    download->setDownloadDirectory(task->m_partFolder);
    download->setDownloadFileName(task->m_fileName);
    download->accept();
    if (!task->m_running) {
        download->pause();
        return true;
    }
    task->follow(download);
    return true;
}

bool PZWebEngineDownloadTask::hold()
{
    if (!m_download || m_ended)
        return false;
    if (!m_partFolder.isEmpty())
        return true;
    const QString name = PZDownloadFileName::fitName(PZDownloadFileName::plainName(m_suggestedName), kEngineNameBytes);
    removeStalePartFolders(downloadsFolder());
    m_partFolder = QFileInfo(QDir(downloadsFolder()).filePath(kPartPrefix + createGUID())).absoluteFilePath();
    livePartFolders().insert(m_partFolder);
    if (!QDir().mkpath(m_partFolder)) {
        m_download->cancel();
        m_ended = true;
        removePartFolder();
        return false;
    }
    QFile::setPermissions(m_partFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setTitle(name);
    m_fileName = name;
    holders().insert(m_download->id(), this);
    m_download->setDownloadDirectory(m_partFolder);
    m_download->setDownloadFileName(name);
    m_download->accept();
    m_download->pause();
    return true;
}

void PZWebEngineDownloadTask::discard()
{
    close();
    deleteLater();
}

void PZWebEngineDownloadTask::run()
{
    if (m_running || !m_download || m_ended)
        return;
    if (!hold()) {
        fail(localizedString(QStringLiteral("The file could not be created in the Downloads folder.")));
        return;
    }
    m_running = true;
    follow(m_download);
}

void PZWebEngineDownloadTask::follow(QWebEngineDownloadRequest* download)
{
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &PZWebEngineDownloadTask::onReceived);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &PZWebEngineDownloadTask::onReceived);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, &PZWebEngineDownloadTask::onStateChanged);
    // Cut off while it was held, it ends here: resumed by us, the engine
    // would start it over as yet another request.
    onStateChanged();
    if (m_ended)
        return;
    download->resume();
    onReceived();
    onStateChanged();
}

void PZWebEngineDownloadTask::onReceived()
{
    if (!m_download || m_ended)
        return;
    if (m_download->totalBytes() > 0 && expectedContentLength() != m_download->totalBytes())
        didReceiveResponse(m_download->totalBytes());
    const qint64 more = m_download->receivedBytes() - downloadedSoFar();
    if (more > 0)
        didReceiveDataOfLength(more);
}

void PZWebEngineDownloadTask::onStateChanged()
{
    if (!m_download || m_ended)
        return;
    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        onReceived();
        finish();
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted: {
        m_ended = true;
        const QString reason = m_download->interruptReasonString();
        PZ_LOG_ERROR("Download failed! Error - %@ %@", reason, PZDownloadFileName::urlForLog(m_download->url()));
        // It writes no more and is not resumed: its folder goes now. Cancelled,
        // the engine counts it as finished and starts it over no more.
        removePartFolder(true);
        m_download->cancel();
        fail(reason.isEmpty() ? localizedString(QStringLiteral("The server sent only part of the file.")) : reason);
        break;
    }
    case QWebEngineDownloadRequest::DownloadCancelled:
        m_ended = true;
        removePartFolder();
        break;
    default:
        break;
    }
}

void PZWebEngineDownloadTask::finish()
{
    m_ended = true;
    const QString part = QDir(m_partFolder).filePath(m_download->downloadFileName());
    // The name is taken first (never an existing file's), then the whole file moves onto it.
    std::unique_ptr<QFile> target = PZDownloadFileName::createUnique(downloadsFolder(), m_download->downloadFileName());
    if (!target) {
        removePartFolder();
        return fail(localizedString(QStringLiteral("The file could not be created in the Downloads folder.")));
    }
    const QString path = target->fileName();
    target->close();
    bool moved = std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0;
    if (!moved) {
        QFile source(part);
        QFile out(path);
        moved = source.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        while (moved && !source.atEnd()) {
            const QByteArray block = source.read(1 << 20);
            moved = out.write(block) == block.size();
        }
        moved = moved && out.flush();
    }
    removePartFolder();
    if (!moved) {
        QFile::remove(path);
        return fail(StringFormat::fill(localizedString(QStringLiteral("The file could not be written: %@")), path));
    }
    succeed(path);
}

void PZWebEngineDownloadTask::close()
{
    if (m_download && !m_ended) {
        const QWebEngineDownloadRequest::DownloadState state = m_download->state();
        if (state == QWebEngineDownloadRequest::DownloadRequested || state == QWebEngineDownloadRequest::DownloadInProgress)
            m_download->cancel();
    }
    m_ended = true;
    removePartFolder();
}

void PZWebEngineDownloadTask::removePartFolder(bool engineStopped)
{
    if (m_partFolder.isEmpty() || (!m_ended && m_download))
        return;
    const QString folder = std::exchange(m_partFolder, QString());
    auto remove = [folder] {
        QDir(folder).removeRecursively();
        livePartFolders().remove(folder);
    };
    // The engine may still be writing into it, even after a cancel: the folder
    // goes once the engine is done with the download (or else with the next one).
    QWebEngineDownloadRequest* download = m_download;
    if (download && !download->isFinished() && !engineStopped) {
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, download, [download, remove] {
            if (download->isFinished())
                remove();
        });
        return;
    }
    remove();
}
