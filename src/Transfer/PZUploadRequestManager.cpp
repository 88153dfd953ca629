#include "Transfer/PZUploadRequestManager.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Sound.h"
#include "Transfer/PZDownloadTask.h"
#include "Transfer/PZProgressWindowStack.h"
#include "Transfer/PZUploadTask.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace {
constexpr int kAnimationMs = 250;

QPropertyAnimation* animation(QWidget* window, const QByteArray& property, const QVariant& end)
{
    auto* a = new QPropertyAnimation(window, property);
    a->setDuration(kAnimationMs);
    a->setEndValue(end);
    return a;
}
}  // namespace

PZUploadRequestManager::PZUploadRequestManager() = default;

PZUploadRequestManager::~PZUploadRequestManager()
{
    for (const QPointer<PZBaseTask>& task : std::as_const(m_taskArray))
        delete task.data();
}

PZUploadRequestManager* PZUploadRequestManager::sharedInstance()
{
    static PZUploadRequestManager* instance = new PZUploadRequestManager();
    return instance;
}

QList<PZBaseTask*> PZUploadRequestManager::taskArray() const
{
    QList<PZBaseTask*> out;
    for (const QPointer<PZBaseTask>& t : m_taskArray)
        if (t)
            out.append(t.data());
    return out;
}

QRect PZUploadRequestManager::firstScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->geometry();
}

bool PZUploadRequestManager::isFirstUploadTask() const
{
    return nextUploadTask() == nullptr;
}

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
    addUploadTask(new PZUploadTask(files, boards));
}

void PZUploadRequestManager::uploadImage(const QImage& image, const QString& comment, const QList<CUserBoardPtr>& boards)
{
    PZ_LOG_ENTRY();
    addUploadTask(new PZUploadTask(image, comment, boards));
}

void PZUploadRequestManager::uploadMedia(const QString& mediaFile, const QString& comment, quint64 duration,
                                         const QList<CUserBoardPtr>& boards)
{
    PZ_LOG_ENTRY();
    addUploadTask(new PZUploadTask(mediaFile, comment, duration, boards));
}

void PZUploadRequestManager::addUploadTask(PZUploadTask* task)
{
    m_isRunning = true;
    const bool first = isFirstUploadTask();
    task->setParent(this);
    task->setDelegate(this);
    m_taskArray.append(task);
    showProgressWinodwForTask(task);
    if (first)
        runTask(task);
}

void PZUploadRequestManager::downloadFileWithURLRequest(const QNetworkRequest& request)
{
    PZ_LOG_ENTRY();
    m_isRunning = true;
    auto* task = new PZDownloadTask(request, m_network);
    task->setParent(this);
    task->setDelegate(this);
    m_taskArray.append(task);
    showProgressWinodwForTask(task);
    runTask(task);
}

void PZUploadRequestManager::runTask(PZBaseTask* task)
{
    if (!task || m_started.contains(task))
        return;
    m_started.append(task);
    task->run();
}

void PZUploadRequestManager::showProgressWinodwForTask(PZBaseTask* task)
{
    if (!task || !task->progressWindowController())
        return;
    QWidget* window = task->progressWindowController()->window();
    const QRect screen = firstScreen();
    const PZProgressWindowStack::Placement place
        = PZProgressWindowStack::placeWindow(screen.size(), window->size(), int(m_taskArray.size()));
    const QRect start = PZProgressWindowStack::toScreen(place.start, screen.height()).translated(screen.topLeft());
    const QRect target = PZProgressWindowStack::toScreen(place.target, screen.height()).translated(screen.topLeft());
    window->setGeometry(start);
    window->setWindowOpacity(0.0);
    window->show();
    auto* group = new QParallelAnimationGroup(window);
    group->addAnimation(animation(window, "windowOpacity", 1.0));
    if (start != target)
        group->addAnimation(animation(window, "pos", target.topLeft()));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZUploadRequestManager::closeGapOfTask(PZBaseTask* task, std::function<void()> then)
{
    QWidget* window = task && task->progressWindowController() ? task->progressWindowController()->window() : nullptr;
    closeGapOfWindow(window, std::move(then));
}

void PZUploadRequestManager::closeGapOfWindow(QWidget* gone, std::function<void()> then)
{
    if (!gone)
        return then();
    QPointer<QWidget> guard(gone);
    auto* fade = animation(gone, "windowOpacity", 0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this, guard, then] {
        QList<QWidget*> windows;
        int removed = -1;
        for (const QPointer<PZBaseTask>& t : std::as_const(m_taskArray)) {
            if (!t || !t->progressWindowController())
                continue;
            QWidget* w = t->progressWindowController()->window();
            if (w == guard.data())
                removed = int(windows.size());
            windows.append(w);
        }
        if (windows.size() < 2 || removed < 0)
            return then();
        // The windows below the one that went move up into its place.
        const QRect screen = firstScreen();
        QList<QRect> frames;
        for (QWidget* w : std::as_const(windows))
            frames.append(PZProgressWindowStack::fromScreen(w->geometry().translated(-screen.topLeft()), screen.height()));
        const QList<QRect> moved = PZProgressWindowStack::closeGap(frames, removed);
        windows.removeAt(removed);
        auto* group = new QParallelAnimationGroup(this);
        for (int i = 0; i < windows.size(); ++i) {
            const QRect target = PZProgressWindowStack::toScreen(moved.at(i), screen.height()).translated(screen.topLeft());
            if (target.topLeft() != windows.at(i)->pos())
                group->addAnimation(animation(windows.at(i), "pos", target.topLeft()));
        }
        connect(group, &QParallelAnimationGroup::finished, this, [then] { then(); });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZUploadRequestManager::removeTask(PZBaseTask* task)
{
    m_taskArray.removeAll(task);
    m_started.removeAll(task);
    if (task) {
        if (task->progressWindowController() && task->progressWindowController()->isWindowLoaded())
            task->progressWindowController()->window()->hide();
        task->deleteLater();
    }
    m_taskArray.removeAll(nullptr);
    updateRunning();
    emit taskRemoved();
}

void PZUploadRequestManager::updateRunning()
{
    if (m_taskArray.isEmpty())
        m_isRunning = false;
}

void PZUploadRequestManager::uploadTaskSuccess(PZUploadTask* task)
{
    PZ_LOG_ENTRY();
    QPointer<PZUploadTask> guard(task);
    closeGapOfTask(task, [this, guard] {
        removeTask(guard.data());
        Sound::playOnce(QStringLiteral("upload"), QStringLiteral("aiff"));
        if (PZUploadTask* next = nextUploadTask())
            runTask(next);
    });
}

void PZUploadRequestManager::uploadTaskFialed(PZUploadTask*, const QString& message)
{
    PZ_LOG("upload task failed: %@", message);
}

void PZUploadRequestManager::uploadTaskCancle(PZUploadTask* task)
{
    PZ_LOG_ENTRY();
    QPointer<PZUploadTask> guard(task);
    closeGapOfTask(task, [this, guard] {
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

void PZUploadRequestManager::downloadTaskFialed(PZDownloadTask* task, const QString&)
{
    if (task)
        task->close();
    removeTask(task);
}

void PZUploadRequestManager::downloadTaskCancel(PZDownloadTask* task)
{
    removeTask(task);
}

void PZUploadRequestManager::uploadProgressWindowCancle(PZUploadProgressWindowController* controller)
{
    closeGapOfWindow(controller ? controller->window() : nullptr, [] {});
}

void PZUploadRequestManager::cancelAllTask()
{
    const QList<QPointer<PZBaseTask>> tasks = m_taskArray;
    m_taskArray.clear();
    m_started.clear();
    for (const QPointer<PZBaseTask>& t : tasks)
        if (t) {
            t->close();
            t->deleteLater();
        }
    m_isRunning = false;
}
