/*
 * Keeps a map from tasks to their windows and save panels, which the other methods look up.
 * attachWindow() fills an entry and ties the task's signals to the window, showTask() places the
 * window and fades it in, and closeGap() fades one out and slides the later ones up. Button
 * presses arrive with the window's controller, which shownWith() matches to its task. An entry
 * lasts until its task is destroyed, so a window that was only hidden is still found and used
 * again.
 */
#include "Transfer/PZProgressWindowPresenter.h"

#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Transfer/PZBaseTask.h"
#include "Transfer/PZProgressWindowStack.h"
#include "Transfer/PZSaveToLocal.h"
#include "Transfer/PZUploadProgressWindowController.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>

namespace {
constexpr int kAnimationMs = 250;

// No start value is set, so the animation begins from whatever the property holds when it starts.
// The window is the parent, until a group takes the animation over.
QPropertyAnimation* animation(QWidget* window, const QByteArray& property, const QVariant& end)
{
    auto* a = new QPropertyAnimation(window, property);
    a->setDuration(kAnimationMs);
    a->setEndValue(end);
    return a;
}
}  // namespace

PZProgressWindowPresenter::PZProgressWindowPresenter(QObject* parent)
    : QObject(parent)
{
}

PZProgressWindowPresenter::~PZProgressWindowPresenter() = default;

PZUploadProgressWindowController* PZProgressWindowPresenter::windowFor(const PZBaseTask* task) const
{
    // The task serves only as a key here and is not dereferenced, so a null or unknown task simply
    // finds nothing.
    const auto it = m_shown.find(task);
    return it == m_shown.end() ? nullptr : it->second.window.get();
}

QFileDialog* PZProgressWindowPresenter::savePanelFor(const PZBaseTask* task) const
{
    const auto it = m_shown.find(task);
    return it == m_shown.end() ? nullptr : it->second.savePanel.data();
}

QWidget* PZProgressWindowPresenter::windowOf(const PZBaseTask* task) const
{
    PZUploadProgressWindowController* controller = windowFor(task);
    return controller ? controller->window() : nullptr;
}

PZProgressWindowPresenter::Shown* PZProgressWindowPresenter::shownWith(const PZUploadProgressWindowController* controller)
{
    // The map is keyed by task, so finding a controller takes a walk through it. Entries whose
    // task is already gone are passed over, which lets the callers use shown->task without a
    // check.
    for (auto& [task, shown] : m_shown)
        if (controller && shown.window.get() == controller && shown.task)
            return &shown;
    return nullptr;
}

void PZProgressWindowPresenter::uploadProgressWindowCancle(PZUploadProgressWindowController* controller)
{
    if (Shown* shown = shownWith(controller))
        shown->task->cancel();
}

void PZProgressWindowPresenter::uploadProgressWindowTryAgain(PZUploadProgressWindowController* controller)
{
    if (Shown* shown = shownWith(controller))
        shown->task->retry();
}

void PZProgressWindowPresenter::uploadProgressWindowSaveLocol(PZUploadProgressWindowController* controller)
{
    Shown* shown = shownWith(controller);
    // One panel at a time for each window: savePanel is a QPointer and becomes null again once the
    // closed panel has deleted itself.
    if (!shown || shown->savePanel || !shown->task->canSaveFailed())
        return;
    auto* panel = new QFileDialog(controller->window());
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::DontConfirmOverwrite, false);
    panel->setWindowModality(Qt::WindowModal);
    panel->selectFile(shown->task->failedFileName());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    shown->savePanel = panel;
    // The panel stays open while the transfer goes on, so the task or the window may be gone by
    // the time a file is chosen; both are held weakly and checked then.
    QPointer<PZBaseTask> task = shown->task;
    QPointer<QWidget> window = controller->window();
    connect(panel, &QFileDialog::fileSelected, this, [task, window](const QString& path) {
        QString error;
        // The alert appears only for a failed save that gives a reason, and only while there is
        // still a window to put it on.
        if (!task || task->saveFailedTo(path, &error) || error.isEmpty() || !window)
            return;
        PZAlertBlocks::showSheetModalForWindow(window, PZSaveToLocal::failureMessage(path),
                                               PZSaveToLocal::failureDetail(error), PZAlertBlocks::Warning,
                                               {localizedString(QStringLiteral("OK"))}, {});
    });
    // Returns at once; the choice arrives later through fileSelected.
    panel->open();
}

QRect PZProgressWindowPresenter::firstScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    return screens.isEmpty() ? QRect() : screens.first()->geometry();
}

PZUploadProgressWindowController* PZProgressWindowPresenter::attachWindow(PZBaseTask* task)
{
    if (!task)
        return nullptr;
    // A second call for the same task returns the window it has, so the signals are not connected
    // twice.
    if (PZUploadProgressWindowController* shown = windowFor(task))
        return shown;
    const QList<CUserBoardPtr> boards = task->coverBoards();
    auto made = boards.isEmpty() ? std::make_unique<PZUploadProgressWindowController>(task->coverImage(), task->title())
                                 : std::make_unique<PZUploadProgressWindowController>(boards, task->title());
    PZUploadProgressWindowController* controller = made.get();
    controller->setDelegate(this);
    // The task may have been running for a while, so its present state is copied by hand; the
    // signals connected below report only later changes.
    controller->setProgress(task->progress());
    controller->setIndeterminate(task->isIndeterminate());
    controller->setFailureMessage(task->failureMessage());
    // Only an upload can be tried again or saved: it alone fails without a reason of its own.
    auto showFailure = [controller, task](bool failed) {
        // The message is read when failedChanged arrives, so a task with a reason of its own has
        // to set it before it reports the failure, or the buttons appear.
        controller->showFailedButtons(failed && task->failureMessage().isEmpty());
    };
    showFailure(task->isFailed());
    // The controller is the receiver in these connections, so they end with whichever of the two
    // goes first.
    QObject::connect(task, &PZBaseTask::titleChanged, controller, &PZUploadProgressWindowController::setTitle);
    QObject::connect(task, &PZBaseTask::progressChanged, controller, &PZUploadProgressWindowController::setProgress);
    QObject::connect(task, &PZBaseTask::indeterminateChanged, controller,
                     &PZUploadProgressWindowController::setIndeterminate);
    QObject::connect(task, &PZBaseTask::failureMessageChanged, controller,
                     &PZUploadProgressWindowController::setFailureMessage);
    QObject::connect(task, &PZBaseTask::failedChanged, controller, showFailure);
    // The window, and a panel on it, go with the task.
    connect(task, &QObject::destroyed, this, [this, task] { m_shown.erase(task); });
    // Moving the unique_ptr hands over ownership but leaves the object where it is, so
    // `controller` stays valid.
    m_shown[task] = Shown{task, std::move(made), {}};
    return controller;
}

void PZProgressWindowPresenter::showTask(PZBaseTask* task, int count)
{
    attachWindow(task);
    QWidget* window = windowOf(task);
    if (!window)
        return;
    const QRect screen = firstScreen();
    // The stack reckons with a screen whose origin is zero and y upwards. The frames are flipped
    // first and then shifted by the screen's own top left corner.
    const PZProgressWindowStack::Placement place = PZProgressWindowStack::placeWindow(screen.size(), window->size(), count);
    const QRect start = PZProgressWindowStack::toScreen(place.start, screen.height()).translated(screen.topLeft());
    const QRect target = PZProgressWindowStack::toScreen(place.target, screen.height()).translated(screen.topLeft());
    // Placed and made transparent before show(), so that the window does not flash at full
    // strength or in another place.
    window->setGeometry(start);
    window->setWindowOpacity(0.0);
    window->show();
    auto* group = new QParallelAnimationGroup(window);
    group->addAnimation(animation(window, "windowOpacity", 1.0));
    // The first window of the stack has equal start and target frames and only fades; later ones
    // slide as well.
    if (start != target)
        group->addAnimation(animation(window, "pos", target.topLeft()));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZProgressWindowPresenter::closeGap(PZBaseTask* goneTask, const QList<PZBaseTask*>& tasks, std::function<void()> then)
{
    QWidget* gone = windowOf(goneTask);
    if (!gone)
        return then();
    // Collected in the order of `tasks`, which is taken as the stacking order from the top. The
    // list must still hold the task that goes, or no gap is found and nothing moves up.
    QList<QPointer<QWidget>> windows;
    for (PZBaseTask* t : tasks)
        if (QWidget* w = windowOf(t))
            windows.append(w);
    QPointer<QWidget> guard(gone);
    auto* fade = animation(gone, "windowOpacity", 0.0);
    // Runs even when the window goes before the fade ends.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, guard, windows, then, done]() mutable {
        // Both finished and destroyed lead here, and a fade that ends normally sends both. The
        // flag is shared by the two copies of the lambda, so `then` is not started twice.
        if (std::exchange(*done, true))
            return;
        QList<QWidget*> alive;
        int removed = -1;
        for (const QPointer<QWidget>& w : std::as_const(windows)) {
            if (!w)
                continue;
            // The index counts only windows still alive, to match `alive`. If the fading window
            // itself was destroyed, nothing matches, `removed` stays -1 and `then` runs without
            // any move.
            if (w == guard.data())
                removed = int(alive.size());
            alive.append(w.data());
        }
        if (alive.size() < 2 || removed < 0)
            return then();
        // The windows below the one that went move up into its place.
        const QRect screen = firstScreen();
        QList<QRect> frames;
        // The way back from showTask(): the screen's corner is taken off before the flip, and put
        // on again after the flip below.
        for (QWidget* w : std::as_const(alive))
            frames.append(PZProgressWindowStack::fromScreen(w->geometry().translated(-screen.topLeft()), screen.height()));
        const QList<QRect> moved = PZProgressWindowStack::closeGap(frames, removed);
        // The stack's result leaves out the removed frame, so the window is dropped here too and
        // both lists line up by index.
        alive.removeAt(removed);
        // Owned by the presenter, since it moves several windows and should not depend on one of
        // them.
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
    // A window that was not loaded yet has nothing to hide, so it is not asked for.
    if (PZUploadProgressWindowController* controller = windowFor(task); controller && controller->isWindowLoaded())
        controller->window()->hide();
}
