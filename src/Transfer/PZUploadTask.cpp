/*
 * Turns files, a picture or a recording into one request per binder and sends these requests one
 * after another through a channel. run() prepares the material and fills m_requestArray;
 * startRequests sends the first request, and the channel's answers arrive in the on... methods,
 * which pass through finishRequest to advance for the next one. A request moves from waiting to
 * running and, if it fails, on to m_failedRequestArray, from where retry puts it back. Files are
 * prepared on another thread, which shares only the Preparation record with the task. Once
 * m_closed is set, nothing new is sent.
 */
#include "Transfer/PZUploadTask.h"

#include "Helpers/Categories/DateFormatterExtension.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "Threading/ParallelFor.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkFunctions.h"
#include "Transfer/PZFolderZipper.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZSaveToLocal.h"
#include "Transfer/PZSdkUploadChannel.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZTransferProgress.h"
#include "Transfer/ThumbsUtilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThread>

#include <QtConcurrent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString tempFolder(RiZevadoRED* session)
{
    return session ? session->getResourceTempFolder() : QDir::tempPath();
}

QString pageName(const QString& format)
{
    return StringFormat::fill(format, DateFormatterExtension::getLocalizedFullDateTimeString(QDateTime::currentDateTime()));
}

// A plain file gets a second name in the work folder instead of a copy: the
// upload keeps its bytes when the user moves, deletes or saves the file anew
// meanwhile, at no cost; a write into the file itself fails the upload
// (UploadFileBody). Another file system or a link the system refuses: a copy.
bool placeFile(const QString& path, const QString& destination)
{
    struct stat st;
    const QByteArray from = QFile::encodeName(path);
    // lstat looks at the path itself, so a symbolic link does not count as a regular file and goes
    // to the copy below.
    if (::lstat(from.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ::linkat(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(destination).constData(), 0) == 0)
        return true;
    return copyFilePath(path, destination);
}
}  // namespace

PZUploadTask::PZUploadTask(RiZevadoRED* session, const QList<QUrl>& files, const QList<CUserBoardPtr>& boards)
    : m_taskType(Files)
    , m_boardsArray(boards)
    , m_files(files)
{
    // The setup reads the type, the names and the binders, so it runs after the initialiser list
    // has set them.
    setup(session);
}

PZUploadTask::PZUploadTask(RiZevadoRED* session, const QImage& image, const QString& comment,
                           const QList<CUserBoardPtr>& boards)
    : m_taskType(Image)
    , m_boardsArray(boards)
    , m_image(image)
    , m_comment(comment)
{
    setup(session);
}

PZUploadTask::PZUploadTask(RiZevadoRED* session, const QString& mediaFile, const QString& comment, quint64 duration,
                           const QList<CUserBoardPtr>& boards)
    : m_taskType(Media)
    , m_boardsArray(boards)
    , m_comment(comment)
    , m_mediaFile(mediaFile)
    , m_mediaDuration(duration)
{
    setup(session);
}

PZUploadTask::~PZUploadTask()
{
    // The channel ends before the folder is removed, because pictures and prepared files are sent
    // from there.
    if (m_uploadModel)
        m_uploadModel->cleanup();
    m_uploadModel.reset();
    removeWorkFolder();
}

void PZUploadTask::setup(RiZevadoRED* session)
{
    // Shared, because the thread that prepares the files may still use it after this task is
    // destroyed.
    m_preparation = std::make_shared<Preparation>();
    setTitle(localizedString(QStringLiteral("Preparing to upload...")));
    setIndeterminate(true);
    // A folder of this task's own: two tasks never write over each other's copies.
    m_workFolder = QDir(tempFolder(session)).filePath(QStringLiteral("upload-") + createGUID());
    // Kept until the upload ends by success or by the user's Cancel: a run
    // that ends otherwise tells the user at the next start.
    PZUnfinishedUploads::Upload& note = m_note;
    note.kind = m_taskType == Image ? PZUnfinishedUploads::Kind::Clip
        : m_taskType == Media       ? PZUnfinishedUploads::Kind::Recording
                                    : PZUnfinishedUploads::Kind::Files;
    if (m_taskType == Media)
        note.names.append(QFileInfo(m_mediaFile).fileName());
    for (const QUrl& file : std::as_const(m_files))
        note.names.append(QFileInfo(file.toLocalFile()).fileName());
    for (const CUserBoardPtr& board : std::as_const(m_boardsArray))
        if (board)
            note.binders.append(board->getBoardName());
    note.startedMs = QDateTime::currentMSecsSinceEpoch();
    PZUnfinishedUploads::write(m_workFolder, note);
}

// Writes one part for each file and binder: two files for three binders give six parts. The names
// and sizes are those of the prepared files, so a folder is noted as its zip. It must run once the
// files exist and while m_requestArray still holds all the requests.
void PZUploadTask::notePartsOfRequests()
{
    // Each file as the service will hold it, so that the next start can ask
    // the service whether it did, when this run ends before hearing so.
    m_note.parts.clear();
    for (const PZUploadRequestPtr& request : std::as_const(m_requestArray)) {
        const QString boardId = request->board ? request->board->getBoardId() : QString();
        if (auto image = std::dynamic_pointer_cast<PZUploadImageRequest>(request))
            m_note.parts.append({boardId, image->pageName, QFileInfo(image->imageFilePath).size()});
        else if (auto movie = std::dynamic_pointer_cast<PZUploadMoviceRequest>(request))
            m_note.parts.append({boardId, movie->pageName, QFileInfo(movie->moviceFilePath).size()});
        else if (auto files = std::dynamic_pointer_cast<PZUploadFilesRequest>(request); files && files->fileArray)
            for (const QString& path : *files->fileArray)
                m_note.parts.append({boardId, QFileInfo(path).fileName(), QFileInfo(path).size()});
    }
    PZUnfinishedUploads::write(m_workFolder, m_note);
}

// Creates the channel on first use and passes it this task for the answers. A closed task gets no
// new channel, but one made earlier is still returned.
PZUploadChannel* PZUploadTask::channel()
{
    if (!m_uploadModel && !m_closed)
        m_uploadModel = (m_channelFactory ? m_channelFactory : PZSdkUploadChannel::factory())(this);
    return m_uploadModel.get();
}

void PZUploadTask::removeWorkFolder()
{
    if (m_workFolder.isEmpty())
        return;
    // The lock pairs with the end of the job in runFiles. If the job has handed back its result,
    // the folder is removed here; if not, the job sees `cancelled` and removes it. Without the
    // lock both could miss it, or the folder could vanish while files are still being written.
    std::lock_guard<std::mutex> guard(m_preparation->lock);
    m_preparation->cancelled = true;
    m_preparation->stop = true;
    // A preparation still under way removes the folder itself when it ends.
    if (!m_preparing || m_preparation->handedBack)
        QDir(m_workFolder).removeRecursively();
}

// A task closed while it waited in the queue does nothing when its turn comes.
void PZUploadTask::run()
{
    PZ_LOG_ENTRY();
    if (m_closed)
        return;
    switch (m_taskType) {
    case Image:
        runImage();
        break;
    case Media:
        runMedia();
        break;
    default:
        runFiles();
        break;
    }
}

// Stops the task without telling the delegate and leaves the note of the unfinished upload alone;
// cancel() does both. It may be called more than once.
void PZUploadTask::close()
{
    m_closed = true;
    // Read by the preparing jobs, which then skip the files they have not begun.
    m_preparation->stop = true;
    if (m_uploadModel)
        m_uploadModel->cleanup();
}

// Works on the calling thread. The picture and its thumbnail are written once, and the requests of
// all binders point to the same two files.
void PZUploadTask::runImage()
{
    QDir().mkpath(m_workFolder);
    const QString guid = createGUID();
    const QString imagePath = QDir(m_workFolder).filePath(guid + QStringLiteral(".png"));
    const QString thumbnailPath = QDir(m_workFolder).filePath(guid + QStringLiteral(".jpg"));
    QSizeF size;
    ThumbsUtilities::createImageFile(m_image, imagePath, &size);
    ThumbsUtilities::createScaledImageFile(m_image, thumbnailPath, QSizeF(320, 280), nullptr, 0.5);
    for (const CUserBoardPtr& board : std::as_const(m_boardsArray)) {
        // Null binders are skipped here as in the note. If none is left, startRequests ends the
        // task as failed.
        if (!board)
            continue;
        auto r = std::make_shared<PZUploadImageRequest>();
        r->board = board;
        r->imageSize = size;
        r->imageFilePath = imagePath;
        r->thumbnailFilePath = thumbnailPath;
        r->comment = m_comment;
        r->pageName = pageName(QStringLiteral("Screen shot %@"));
        m_requestArray.append(r);
    }
    setIndeterminate(false);
    setTitle(localizedString(QStringLiteral("Upload Screen Shot...")));
    startRequests();
}

// The picture files go next to the recording, not into the work folder, so removing that folder
// leaves them in place.
void PZUploadTask::runMedia()
{
    const QFileInfo movie(m_mediaFile);
    // Only the last suffix is cut off: clip.one.mov gives clip.one.jpg and clip.one.png.
    const QString base = QDir(movie.path()).filePath(movie.completeBaseName());
    const QString thumbnailPath = base + QStringLiteral(".jpg");
    const QString framePath = base + QStringLiteral(".png");
    QSizeF size;
    ThumbsUtilities::createImageForVedio(m_mediaFile, framePath, thumbnailPath, &size);
    for (const CUserBoardPtr& board : std::as_const(m_boardsArray)) {
        if (!board)
            continue;
        auto r = std::make_shared<PZUploadMoviceRequest>();
        r->board = board;
        r->thumbnailFilePath = thumbnailPath;
        r->moviceFilePath = m_mediaFile;
        r->imageSize = size;
        r->medialength = m_mediaDuration;
        r->comment = m_comment;
        r->pageName = pageName(QStringLiteral("Plenzo Clip %@"));
        m_requestArray.append(r);
    }
    setIndeterminate(false);
    setTitle(localizedString(QStringLiteral("Upload Clip...")));
    startRequests();
}

// Fills the folder with what will be sent and returns the paths in the order the jobs finish,
// which need not be the order of the files. A folder that could not be zipped is missing from the
// result, and after a stop the list may be short or empty.
QStringList PZUploadTask::prepareFiles(const QList<QUrl>& files, const QString& folder, const std::atomic_bool* stop,
                                       QStringList* leftOutLinks)
{
    QStringList prepared;
    // Guards `prepared` and `leftOutLinks`, to which several jobs append at the same time.
    std::mutex lock;
    auto job = [&](int index) {
        if (stop && stop->load())
            return;
        const QString path = files.at(index).toLocalFile();
        // A numbered folder for each file keeps the names apart without changing them: a/x.txt and
        // b/x.txt become 0/x.txt and 1/x.txt.
        const QString place = QDir(folder).filePath(QString::number(index));
        QDir().mkpath(place);
        const QString destination = QDir(place).filePath(QFileInfo(path).fileName());
        QString result;
        QStringList links;
        // A folder is sent as a single zip named after it. `result` stays empty if the zipping
        // fails, and nothing is added then.
        if (isDirectoryPath(path)) {
            if (PZFolderZipper::zipFolder(path, destination + QStringLiteral(".zip"), 6, stop, &links))
                result = destination + QStringLiteral(".zip");
        } else {
            placeFile(path, destination);
            result = destination;
        }
        if (result.isEmpty())
            return;
        std::lock_guard<std::mutex> guard(lock);
        prepared.append(result);
        // Each link is put behind the name of its chosen folder, so that the user can tell where
        // it was when several folders were chosen.
        if (leftOutLinks)
            for (const QString& link : std::as_const(links))
                leftOutLinks->append(QFileInfo(path).fileName() + QLatin1Char('/') + link);
    };
    // Threads of their own beside the caller, which is itself a job of the global pool.
    const int width = std::max(2, QThread::idealThreadCount());
    // Works in batches of at most `width` files. With ten files and a width of four the batches
    // begin at 0, 4 and 8, and the last one has only two parts, for the indexes 8 and 9.
    for (int first = 0; first < files.size(); first += width)
        parallelFor(std::min<int>(int(files.size()) - first, width), [&](int part) { job(first + part); });
    return prepared;
}

// Prepares on a pool thread so that the caller is not held up, then builds and sends the requests
// back on the task's own thread.
void PZUploadTask::runFiles()
{
    setFailed(false);
    m_preparing = true;
    const QList<QUrl> files = m_files;
    const QString folder = m_workFolder;
    std::shared_ptr<Preparation> prep = m_preparation;
    // A child of the task: if the task is destroyed first, the watcher goes with it and the
    // function below is not called.
    auto* watcher = new QFutureWatcher<QStringList>(this);
    // Connected before setFuture, so that even a job that ends at once is noticed.
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // From here on the job no longer touches the folder, and removeWorkFolder may delete it
        // directly.
        m_preparing = false;
        // A cancel that came while the files were prepared sends nothing.
        if (m_closed)
            return;
        // The job has ended by now, so its links are read without the lock.
        if (!m_preparation->leftOutLinks.isEmpty() && m_delegate)
            m_delegate->uploadTaskLeftOutLinks(this, m_preparation->leftOutLinks);
        // One list for all binders: the files are prepared once, however many requests send them.
        const auto list = std::make_shared<const QStringList>(watcher->result());
        for (const CUserBoardPtr& board : std::as_const(m_boardsArray)) {
            if (!board)
                continue;
            auto r = std::make_shared<PZUploadFilesRequest>();
            r->board = board;
            r->fileArray = list;
            m_requestArray.append(r);
        }
        setIndeterminate(false);
        setTitle(localizedString(QStringLiteral("Uploading File...")));
        startRequests();
    });
    // Captures copies and the shared record but not the task, which may be destroyed while this
    // still runs.
    watcher->setFuture(QtConcurrent::run([files, folder, prep] {
        QDir().mkpath(folder);
        QStringList links;
        QStringList prepared = prepareFiles(files, folder, &prep->stop, &links);
        std::lock_guard<std::mutex> guard(prep->lock);
        prep->leftOutLinks = links;
        prep->handedBack = true;
        // The task was destroyed in the meantime and left the folder to this job.
        if (prep->cancelled)
            QDir(folder).removeRecursively();
        return prepared;
    }));
}

// Expects m_requestArray to be complete, as the number of requests taken here is the base of every
// progress share.
void PZUploadTask::startRequests()
{
    m_totalRequestCount = m_requestArray.size();
    m_allRequests = m_requestArray;
    // Comes before takeFirst, or the first request would be missing from the note.
    notePartsOfRequests();
    // With no request at all the total is 0, which advance treats as a failure, not as a success.
    if (m_requestArray.isEmpty())
        return advance();
    PZUploadRequestPtr first = m_requestArray.takeFirst();
    m_runningRequestArray.append(first);
    runningRequest(first);
}

// The request must already be in m_runningRequestArray, because the answers are looked up there.
void PZUploadTask::runningRequest(const PZUploadRequestPtr& request)
{
    PZUploadChannel* road = channel();
    if (!road)
        return;
    if (auto image = std::dynamic_pointer_cast<PZUploadImageRequest>(request)) {
        road->createBoardPageImage(image->imageFilePath, image->board, image->pageName,
                                   quint32(image->imageSize.width()), quint32(image->imageSize.height()),
                                   image->thumbnailFilePath, image->imageFilePath, image->comment);
    } else if (auto movie = std::dynamic_pointer_cast<PZUploadMoviceRequest>(request)) {
        road->createBoardPageVideo(movie->moviceFilePath, movie->board, movie->pageName,
                                   quint32(movie->imageSize.width()), quint32(movie->imageSize.height()),
                                   QString(), movie->thumbnailFilePath, movie->medialength, movie->comment);
    } else if (auto files = std::dynamic_pointer_cast<PZUploadFilesRequest>(request)) {
        const QStringList paths = files->fileArray ? *files->fileArray : QStringList();
        files->runningFileCount = paths.size();
        files->tagPrefix = createGUID();
        files->outstandingTags.clear();
        // Three files get the tags prefix:0, prefix:1 and prefix:2. They are listed before
        // anything is sent, since an answer counts only while its tag is outstanding.
        for (int i = 0; i < paths.size(); ++i)
            files->outstandingTags.append(files->tagPrefix + QLatin1Char(':') + QString::number(i));
        // The failure is queued instead of reported directly: finishRequest leads through advance
        // back into this method, and as the binders share one empty list, the calls would nest
        // once per binder. The queued call also keeps the request alive.
        if (paths.isEmpty()) {
            // Nothing could be prepared: that binder's request fails.
            QMetaObject::invokeMethod(
                this, [this, files] { finishRequest(files, true); }, Qt::QueuedConnection);
            return;
        }
        // The documents of one binder are handed over together; it is the binders that take turns.
        for (int i = 0; i < paths.size(); ++i)
            road->uploadDocument(paths.at(i), files->board->getBoardId(), files->outstandingTags.at(i));
    } else {
        PZ_LOG_ERROR("can't find the upload class");
    }
}

void PZUploadTask::finishRequest(const PZUploadRequestPtr& request, bool failed)
{
    // A request ends once: a later report for one that is no longer running neither counts as a
    // failure nor starts the next.
    if (!m_runningRequestArray.contains(request))
        return;
    m_runningRequestArray.removeAll(request);
    if (failed)
        m_failedRequestArray.append(request);
    advance();
}

// One failure does not stop the others. If the second of three binders fails, the third is still
// sent; only then is the task reported as failed, with just the second left to retry.
void PZUploadTask::advance()
{
    if (m_closed)
        return;
    if (!m_requestArray.isEmpty()) {
        PZUploadRequestPtr next = m_requestArray.takeFirst();
        m_runningRequestArray.append(next);
        runningRequest(next);
        return;
    }
    if (m_failedRequestArray.isEmpty() && m_totalRequestCount > 0) {
        // The note goes before the delegate is told, so a finished upload is not taken for an
        // unfinished one at the next start.
        PZUnfinishedUploads::remove(m_workFolder);
        if (m_delegate)
            m_delegate->uploadTaskSuccess(this);
        return;
    }
    // Kept before the failure text replaces it; retry() puts it back.
    m_tmpTitle = title();
    setFailed(true);
    setTitle(localizedString(QStringLiteral("Upload failed...")));
    if (m_delegate)
        m_delegate->uploadTaskFialed(this, QString());
}

// Finds the running picture or movie request by the page's binder, which is enough because one
// request runs at a time. Files requests are left out, as their answers carry a tag. No page or no
// match gives an empty pointer.
PZUploadRequestPtr PZUploadTask::requestForPage(const CBoardPagePtr& page) const
{
    if (!page)
        return {};
    for (const PZUploadRequestPtr& r : m_runningRequestArray)
        if ((std::dynamic_pointer_cast<PZUploadImageRequest>(r) || std::dynamic_pointer_cast<PZUploadMoviceRequest>(r))
            && r->board && r->board->getBoardId() == page->getBoardId())
            return r;
    return {};
}

PZUploadRequestPtr PZUploadTask::requestForFileId(const QString& tag) const
{
    for (const PZUploadRequestPtr& r : m_runningRequestArray)
        if (auto files = std::dynamic_pointer_cast<PZUploadFilesRequest>(r); files && files->outstandingTags.contains(tag))
            return r;
    return {};
}

void PZUploadTask::onResourceUploadProgress(const CBoardPagePtr& page, qint32 completedBytes, qint32 totalBytes)
{
    if (!requestForPage(page))
        return;
    // m_currentProgress holds the finished shares and is not changed here; the part of the page
    // under way is only added for display. Without a value the bar stays where it is.
    if (const auto value = PZTransferProgress::pageProgress(m_currentProgress, completedBytes, totalBytes, m_totalRequestCount))
        setProgress(*value);
}

void PZUploadTask::onResourceUploaded(const CBoardPagePtr& page)
{
    const PZUploadRequestPtr r = requestForPage(page);
    if (!r) {
        PZ_LOG_ERROR("can't find request!");
        return;
    }
    // Now the whole share of the page is added for good, whatever partial progress was shown
    // before.
    m_currentProgress += PZTransferProgress::pageShare(m_totalRequestCount);
    setProgress(m_currentProgress);
    finishRequest(r, false);
}

void PZUploadTask::onResourceUploadFailed(const CBoardPagePtr& page, qint32 code, const QString& message)
{
    PZ_LOG("upload failed: code= %d, message=%@", code, message);
    const PZUploadRequestPtr r = requestForPage(page);
    if (!r) {
        PZ_LOG_ERROR("can't find request!");
        return;
    }
    finishRequest(r, true);
}

void PZUploadTask::onUploadDocumentRequestProgressWithCompletedBytes(qint32 completedBytes, qint32 totalBytes,
                                                                     const QString& tag)
{
    auto files = std::dynamic_pointer_cast<PZUploadFilesRequest>(requestForFileId(tag));
    if (!files || !files->fileArray)
        return;
    // Here the share of a binder is further divided by the number of its files.
    if (const auto value = PZTransferProgress::fileProgress(m_currentProgress, completedBytes, totalBytes,
                                                            files->fileArray->size(), m_totalRequestCount))
        setProgress(*value);
}

void PZUploadTask::onUploadDocumentRequestSuccessWithTag(const QString& tag)
{
    auto files = std::dynamic_pointer_cast<PZUploadFilesRequest>(requestForFileId(tag));
    if (!files || !files->fileArray)
        return;
    // Taken out first, so that a repeated answer for the same document is not found and cannot
    // count twice.
    files->outstandingTags.removeAll(tag);
    m_currentProgress += PZTransferProgress::fileShare(files->fileArray->size(), m_totalRequestCount);
    setProgress(m_currentProgress);
    // Counts down from the number of files: with three, the third success reaches 0 and ends the
    // request.
    if (--files->runningFileCount <= 0)
        finishRequest(files, false);
}

// One failed document fails the request of its binder, and a retry sends the whole list again
// under new tags.
void PZUploadTask::onUploadDocumentRequestFailed(qint32 code, const QString& message, const QString& tag)
{
    PZ_LOG("code= %d, message=%@, tag=%@", code, message, tag);
    auto files = std::dynamic_pointer_cast<PZUploadFilesRequest>(requestForFileId(tag));
    if (!files)
        return;
    // The request's other answers no longer count.
    files->outstandingTags.clear();
    finishRequest(files, true);
}

// The user's own end of the task. It closes first, so that no further request starts, and drops
// the note, so that the next start does not report this upload. The delegate comes last, as it may
// begin the removal of the task.
void PZUploadTask::cancel()
{
    PZ_LOG_ENTRY();
    close();
    PZUnfinishedUploads::remove(m_workFolder);
    if (m_delegate)
        m_delegate->uploadTaskCancle(this);
}

// Works only on a task at rest with failed requests. Binders already served are not sent to again,
// and the total stays as it was, so each share keeps its size.
void PZUploadTask::retry()
{
    if (isRunning() || m_closed || m_failedRequestArray.isEmpty())
        return;
    setFailed(false);
    setTitle(m_tmpTitle);
    // Failed requests become waiting ones. The first is started here and the others follow through
    // advance.
    m_requestArray.append(m_failedRequestArray);
    m_failedRequestArray.clear();
    PZUploadRequestPtr first = m_requestArray.takeFirst();
    m_runningRequestArray.append(first);
    runningRequest(first);
}

bool PZUploadTask::canSaveFailed() const
{
    // Files tasks are ruled out, since saveFailedTo knows only the single picture or movie that
    // all requests have in common.
    return !isRunning() && !m_closed && m_taskType != Files && !m_failedRequestArray.isEmpty();
}

QString PZUploadTask::failedFileName() const
{
    return m_taskType == Image ? QStringLiteral("untitle.png") : QStringLiteral("untitle.mov");
}

// Saving the material locally settles a failed task in place of the upload.
bool PZUploadTask::saveFailedTo(const QString& path, QString* error)
{
    if (path.isEmpty() || !canSaveFailed())
        return false;
    // Every failed request sends the same picture or movie: the first one there is saved.
    QString source;
    // Stops at the first path that exists. If none does, the last one is still tried, and the
    // result of the copy decides.
    for (const PZUploadRequestPtr& r : std::as_const(m_failedRequestArray)) {
        if (auto image = std::dynamic_pointer_cast<PZUploadImageRequest>(r))
            source = image->imageFilePath;
        else if (auto movie = std::dynamic_pointer_cast<PZUploadMoviceRequest>(r))
            source = movie->moviceFilePath;
        if (!source.isEmpty() && QFileInfo::exists(source))
            break;
    }
    QString reason;
    // On failure the requests stay in the failed list, so another save or a retry remains
    // possible.
    if (!PZSaveToLocal::copy(source, path, &reason)) {
        PZ_LOG_ERROR("can't save to [%@]: %@", path, reason);
        if (error)
            *error = reason;
        return false;
    }
    setFailed(false);
    PZUnfinishedUploads::remove(m_workFolder);
    PZRevealInFolder::reveal(path);
    // Reported as a success, so that the manager removes the task and starts the next upload.
    if (m_delegate)
        m_delegate->uploadTaskSuccess(this);
    return true;
}
