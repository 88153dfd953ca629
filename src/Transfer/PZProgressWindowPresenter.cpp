#include "Transfer/PZProgressWindowPresenter.h"

#include "Transfer/PZBaseTask.h"
#include "Transfer/PZProgressWindowStack.h"
#include "Transfer/PZUploadProgressWindowController.h"

#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPointer>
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

QWidget* windowOf(PZBaseTask* task)
{
    return task && task->progressWindowController() ? task->progressWindowController()->window() : nullptr;
}
}  // namespace

PZProgressWindowPresenter::PZProgressWindowPresenter(QObject* parent)
    : QObject(parent)
{
}

QRect PZProgressWindowPresenter::firstScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->geometry();
}

void PZProgressWindowPresenter::attachWindow(PZBaseTask* task)
{
    if (!task || task->progressWindowController())
        return;
    const QList<CUserBoardPtr> boards = task->coverBoards();
    auto made = boards.isEmpty() ? std::make_unique<PZUploadProgressWindowController>(task->coverImage(), task->title())
                                 : std::make_unique<PZUploadProgressWindowController>(boards, task->title());
    PZUploadProgressWindowController* controller = made.get();
    controller->setDelegate(task);
    controller->setProgress(task->progress());
    controller->setIndeterminate(task->isIndeterminate());
    controller->setFailureMessage(task->failureMessage());
    // Only an upload can be tried again or saved: it alone fails without a reason of its own.
    auto showFailure = [controller, task](bool failed) {
        controller->showFailedButtons(failed && task->failureMessage().isEmpty());
    };
    showFailure(task->isFailed());
    QObject::connect(task, &PZBaseTask::titleChanged, controller, &PZUploadProgressWindowController::setTitle);
    QObject::connect(task, &PZBaseTask::progressChanged, controller, &PZUploadProgressWindowController::setProgress);
    QObject::connect(task, &PZBaseTask::indeterminateChanged, controller,
                     &PZUploadProgressWindowController::setIndeterminate);
    QObject::connect(task, &PZBaseTask::failureMessageChanged, controller,
                     &PZUploadProgressWindowController::setFailureMessage);
    QObject::connect(task, &PZBaseTask::failedChanged, controller, showFailure);
    task->setProgressWindowController(std::move(made));
}

void PZProgressWindowPresenter::showTask(PZBaseTask* task, int count)
{
    attachWindow(task);
    QWidget* window = windowOf(task);
    if (!window)
        return;
    const QRect screen = firstScreen();
    const PZProgressWindowStack::Placement place = PZProgressWindowStack::placeWindow(screen.size(), window->size(), count);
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

void PZProgressWindowPresenter::closeGap(PZBaseTask* goneTask, const QList<PZBaseTask*>& tasks, std::function<void()> then)
{
    QWidget* gone = windowOf(goneTask);
    if (!gone)
        return then();
    QList<QPointer<QWidget>> windows;
    for (PZBaseTask* t : tasks)
        if (QWidget* w = windowOf(t))
            windows.append(w);
    QPointer<QWidget> guard(gone);
    auto* fade = animation(gone, "windowOpacity", 0.0);
    // Runs even when the window goes before the fade ends.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, guard, windows, then, done]() mutable {
        if (std::exchange(*done, true))
            return;
        QList<QWidget*> alive;
        int removed = -1;
        for (const QPointer<QWidget>& w : std::as_const(windows)) {
            if (!w)
                continue;
            if (w == guard.data())
                removed = int(alive.size());
            alive.append(w.data());
        }
        if (alive.size() < 2 || removed < 0)
            return then();
        // The windows below the one that went move up into its place.
        const QRect screen = firstScreen();
        QList<QRect> frames;
        for (QWidget* w : std::as_const(alive))
            frames.append(PZProgressWindowStack::fromScreen(w->geometry().translated(-screen.topLeft()), screen.height()));
        const QList<QRect> moved = PZProgressWindowStack::closeGap(frames, removed);
        alive.removeAt(removed);
        auto* group = new QParallelAnimationGroup(this);
        for (int i = 0; i < alive.size(); ++i) {
            const QRect target = PZProgressWindowStack::toScreen(moved.at(i), screen.height()).translated(screen.topLeft());
            if (target.topLeft() != alive.at(i)->pos())
                group->addAnimation(animation(alive.at(i), "pos", target.topLeft()));
        }
        connect(group, &QParallelAnimationGroup::finished, this, [then] { then(); });
        group->start(QAbstractAnimation::DeleteWhenStopped);
    };
    connect(fade, &QPropertyAnimation::finished, this, finish);
    connect(fade, &QObject::destroyed, this, finish);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZProgressWindowPresenter::hideTask(PZBaseTask* task)
{
    if (task && task->progressWindowController() && task->progressWindowController()->isWindowLoaded())
        task->progressWindowController()->window()->hide();
}
