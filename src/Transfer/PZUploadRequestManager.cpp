/*
 * Keeps the list of transfers and decides when each may start, be shown and leave. A new upload
 * runs at once if no other upload is listed; otherwise it waits until the end of the one ahead
 * starts it. Ends come in through the delegate methods, and closeGapOfTask puts off the removal
 * until the windows have been dealt with. The order of m_taskArray is therefore both the queue and
 * the order of the windows. cancelAllTask raises m_generation, which voids the steps still
 * waiting.
 */
#include "Transfer/PZUploadRequestManager.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZFolderZipper.h"
#include "Platform/Sound.h"
#include "SDK/RiZevadoRED.h"
#include "Transfer/PZDownloadTask.h"
#include "Transfer/PZProgressWindowPresenter.h"
#include "Transfer/PZUploadTask.h"

#include <QApplication>

#include <algorithm>

PZUploadRequestManager::PZUploadRequestManager()
{
    // Progress windows need a QApplication; under a plain QCoreApplication the cast gives null and
    // m_presenter stays null, so tasks run unseen.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_ownPresenter = std::make_unique<PZProgressWindowPresenter>();
        m_presenter = m_ownPresenter.get();
    }
}

PZUploadRequestManager::PZUploadRequestManager(PZTransferPresenter* presenter)
    : m_presenter(presenter)
{
}

PZUploadRequestManager::~PZUploadRequestManager()
{
    // Tasks still listed go here, while the presenter and the other members exist; as children of
    // this object they would otherwise be deleted only after those members. Entries whose task is
    // already gone are null, and deleting null does nothing.
    for (const QPointer<PZBaseTask>& task : std::as_const(m_taskArray))
        delete task.data();
}

void PZUploadRequestManager::setSession(RiZevadoRED* session)
{
    m_session = session;
}

QList<PZBaseTask*> PZUploadRequestManager::taskArray() const
{
    QList<PZBaseTask*> out;
    for (const QPointer<PZBaseTask>& t : m_taskArray)
        if (t)
            out.append(t.data());
    return out;
}

bool PZUploadRequestManager::isFirstUploadTask() const
{
    return nextUploadTask() == nullptr;
}

// The head of the queue is the first upload in list order, whether started or not; downloads in
// between are skipped.
PZUploadTask* PZUploadRequestManager::nextUploadTask() const
{
    for (const QPointer<PZBaseTask>& t : m_taskArray)
        if (auto* upload = qobject_cast<PZUploadTask*>(t.data()))
            return upload;
    return nullptr;
}

void PZUploadRequestManager::uploadFiles(const QList<QUrl>& files, const QList<CUserBoardPtr>& boards)
{
    PZ_LOG_ENTRY();
    if (files.isEmpty() || boards.isEmpty())
        return;
    // The session pointer turns null when the session is destroyed, and the task then works in the
    // system's temporary folder.
    addUploadTask(new PZUploadTask(m_session.data(), files, boards));
}

void PZUploadRequestManager::uploadImage(const QImage& image, const QString& comment, const QList<CUserBoardPtr>& boards)
{
    PZ_LOG_ENTRY();
    addUploadTask(new PZUploadTask(m_session.data(), image, comment, boards));
}

void PZUploadRequestManager::uploadMedia(const QString& mediaFile, const QString& comment, quint64 duration,
                                         const QList<CUserBoardPtr>& boards)
{
    PZ_LOG_ENTRY();
    addUploadTask(new PZUploadTask(m_session.data(), mediaFile, comment, duration, boards));
}

void PZUploadRequestManager::addUploadTask(PZUploadTask* task)
{
    m_isRunning = true;
    // Asked before the append below, since afterwards the new task itself would be found and
    // nothing would ever start.
    const bool first = isFirstUploadTask();
    task->setParent(this);
    task->setDelegate(this);
    // Has to come before the run, as the task creates its channel at the first request and keeps
    // it.
    if (m_channelFactory)
        task->setUploadChannelFactory(m_channelFactory);
    m_taskArray.append(task);
    showProgressWinodwForTask(task);
    if (first)
        runTask(task);
}

void PZUploadRequestManager::downloadFileWithURLRequest(const QNetworkRequest& request)
{
    PZ_LOG_ENTRY();
    addDownloadTask(new PZDownloadTask(request, m_network));
}

void PZUploadRequestManager::addDownloadTask(PZDownloadTask* task)
{
    if (!task)
        return;
    m_isRunning = true;
    task->setParent(this);
    task->setDelegate(this);
    m_taskArray.append(task);
    showProgressWinodwForTask(task);
    runTask(task);
}

// Starts a task at most once: m_started remembers it until removeTask takes it out.
void PZUploadRequestManager::runTask(PZBaseTask* task)
{
    if (!task || m_started.contains(task))
        return;
    m_started.append(task);
    task->run();
}

void PZUploadRequestManager::showProgressWinodwForTask(PZBaseTask* task)
{
    // The task is already in the list, so the number passed is its place counted from one: the
    // third task gets 3.
    if (task && m_presenter)
        m_presenter->showTask(task, int(m_taskArray.size()));
}

// The task stays listed until `then` removes it, so the presenter still gets it among the others.
void PZUploadRequestManager::closeGapOfTask(PZBaseTask* task, std::function<void()> then)
{
    // A task reports its end once; a second report changes nothing.
    if (!task || m_ending.contains(task) || !m_taskArray.contains(task))
        return;
    m_ending.append(task);
    const quint64 generation = m_generation;
    QPointer<PZUploadRequestManager> self(this);
    auto step = [self, generation, then] {
        // A step that comes after cancelAllTask finds a higher generation and does nothing; one
        // that outlives the manager finds a null pointer.
        if (self && self->m_generation == generation)
            then();
    };
    if (m_presenter)
        return m_presenter->closeGap(task, taskArray(), step);
    // Without a presenter the step is queued, so `then` does not run inside the task's own report.
    QMetaObject::invokeMethod(this, step, Qt::QueuedConnection);
}

// A null task is allowed, for one destroyed while its window was closing: then only the dead
// entries are swept out. The signal comes last, so that its listeners see the shortened list and
// the new running state.
void PZUploadRequestManager::removeTask(PZBaseTask* task)
{
    m_taskArray.removeAll(task);
    m_started.removeAll(task);
    m_ending.removeAll(task);
    if (task) {
        if (m_presenter)
            m_presenter->hideTask(task);
        task->deleteLater();
    }
    m_taskArray.removeAll(nullptr);
    m_ending.removeAll(nullptr);
    updateRunning();
    emit taskRemoved();
}

void PZUploadRequestManager::updateRunning()
{
    // A failed download's window only waits to be closed: nothing of it is under way.
    m_isRunning = std::any_of(m_taskArray.cbegin(), m_taskArray.cend(), [](const QPointer<PZBaseTask>& task) {
        return task && !(qobject_cast<PZDownloadTask*>(task.data()) && task->isFailed());
    });
}

void PZUploadRequestManager::uploadTaskSuccess(PZUploadTask* task)
{
    PZ_LOG_ENTRY();
    QPointer<PZUploadTask> guard(task);
    closeGapOfTask(task, [this, guard] {
        // Removal comes before the search for the next upload; otherwise the finished one would
        // still be the head, runTask would refuse it as started, and the queue would stop.
        removeTask(guard.data());
        Sound::playOnce(QStringLiteral("upload"), QStringLiteral("aiff"));
        if (PZUploadTask* next = nextUploadTask())
            runTask(next);
    });
}

// The failed task keeps its place, so the uploads behind it wait until it is retried with success,
// saved or cancelled.
void PZUploadRequestManager::uploadTaskFialed(PZUploadTask*, const QString& message)
{
    PZ_LOG("upload task failed: %@", message);
}

void PZUploadRequestManager::uploadTaskLeftOutLinks(PZUploadTask*, const QStringList& links)
{
    PZ_LOG("links left out of the upload: %d", int(links.size()));
    PZAlertBlocks::showSheetModalForWindow(nullptr, localizedString(QStringLiteral("Some links were left out")),
                                           PZFolderZipper::leftOutLinksText(links), PZAlertBlocks::Informational,
                                           {localizedString(QStringLiteral("OK"))}, nullptr);
}

void PZUploadRequestManager::uploadTaskCancle(PZUploadTask* task)
{
    PZ_LOG_ENTRY();
    QPointer<PZUploadTask> guard(task);
    closeGapOfTask(task, [this, guard] {
        // Decided before the removal. With A running and B and C waiting, cancelling B must start
        // nothing, while cancelling A starts B.
        const bool wasHead = guard && nextUploadTask() == guard.data();
        if (guard)
            guard->close();
        removeTask(guard.data());
        if (wasHead)
            if (PZUploadTask* next = nextUploadTask())
                runTask(next);
    });
}

void PZUploadRequestManager::downloadTaskSuccess(PZDownloadTask* task)
{
    QPointer<PZDownloadTask> guard(task);
    closeGapOfTask(task, [this, guard] { removeTask(guard.data()); });
}

void PZUploadRequestManager::downloadTaskFialed(PZDownloadTask* task, const QString& message)
{
    // The window stays with the reason until the user cancels it.
    PZ_LOG("download task failed: %@", message);
    if (task)
        task->close();
    // The failed task stays in the list and removeTask is not reached, so the running state is
    // worked out here.
    updateRunning();
}

void PZUploadRequestManager::downloadTaskCancel(PZDownloadTask* task)
{
    // Skips closeGapOfTask, so the download has left the list when this returns.
    removeTask(task);
}

void PZUploadRequestManager::cancelAllTask()
{
    ++m_generation;
    const QList<QPointer<PZBaseTask>> tasks = m_taskArray;
    // Emptied before the tasks are closed: an end reported from now on is not found in the list
    // and closeGapOfTask ignores it.
    m_taskArray.clear();
    m_started.clear();
    m_ending.clear();
    for (const QPointer<PZBaseTask>& t : tasks)
        if (t) {
            t->close();
            t->deleteLater();
        }
    m_isRunning = false;
}
