/*
 * Reports transfer tasks to the program as numbered states instead of drawing them. showTask gives
 * a task its number and follows its signals, report sends its present state, and closeGap and
 * hideTask both finish through ended, which forgets the task.
 */
#include "WebHost/Host/PZWebHostTransferPresenter.h"

#include "Transfer/PZBaseTask.h"
#include "Transfer/PZDownloadTask.h"

PZWebHostTransferPresenter::PZWebHostTransferPresenter(Send send)
    : m_send(std::move(send))
{
}

PZWebHostTransferPresenter::~PZWebHostTransferPresenter() = default;

void PZWebHostTransferPresenter::showTask(PZBaseTask* task, int)
{
    // A task shown again keeps its number and is not connected twice.
    if (!task || m_ids.contains(task))
        return;
    const qint64 id = m_nextId++;
    m_ids.insert(task, id);
    m_tasks.insert(id, task);
    auto changed = [this, task] { report(task); };
    connect(task, &PZBaseTask::titleChanged, this, changed);
    connect(task, &PZBaseTask::progressChanged, this, changed);
    connect(task, &PZBaseTask::indeterminateChanged, this, changed);
    connect(task, &PZBaseTask::failedChanged, this, changed);
    connect(task, &PZBaseTask::failureMessageChanged, this, changed);
    report(task);
}

void PZWebHostTransferPresenter::closeGap(PZBaseTask* gone, const QList<PZBaseTask*>&, std::function<void()> then)
{
    // Ends complete: the program's window fades out there.
    const auto* download = qobject_cast<const PZDownloadTask*>(gone);
    // Only a download that did not fail passes its file path; other tasks end with an empty one.
    ended(gone, download && !download->isFailed() ? download->filePath() : QString());
    QMetaObject::invokeMethod(this, std::move(then), Qt::QueuedConnection);
}

void PZWebHostTransferPresenter::hideTask(PZBaseTask* task)
{
    ended(task, QString());
}

void PZWebHostTransferPresenter::cancel(qint64 id)
{
    if (PZBaseTask* task = m_tasks.value(id))
        task->cancel();
}

void PZWebHostTransferPresenter::report(PZBaseTask* task)
{
    // Numbers start at 1, so 0 means the task is not listed.
    const qint64 id = m_ids.value(task);
    if (!id)
        return;
    m_send(PZWebHostProtocol::DownloadState{id, task->title(), task->progress(), task->isIndeterminate(), task->isFailed(),
                                            task->failureMessage()});
}

void PZWebHostTransferPresenter::ended(PZBaseTask* task, const QString& path)
{
    // Taking the number out makes a second end of the same task a no-op, so the program reads one
    // DownloadEnded per number.
    const qint64 id = m_ids.take(task);
    if (!id)
        return;
    m_tasks.remove(id);
    if (task)
        task->disconnect(this);
    m_send(PZWebHostProtocol::DownloadEnded{id, path});
}
