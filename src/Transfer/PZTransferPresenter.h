#pragma once
// How the transfer manager shows its tasks. Without one (no display) the
// queue runs the same and every step that would wait for an animation runs
// on the next turn of the event loop.
#include <QList>

#include <functional>

class PZBaseTask;

class PZTransferPresenter {
public:
    virtual ~PZTransferPresenter() = default;
    // A task was handed in; `count` tasks are in the list with it.
    virtual void showTask(PZBaseTask* task, int count) = 0;
    // `gone` ends: its window fades out, the windows of `tasks` below it move
    // up into its place, then `then` runs.
    virtual void closeGap(PZBaseTask* gone, const QList<PZBaseTask*>& tasks, std::function<void()> then) = 0;
    // The task leaves the list at once.
    virtual void hideTask(PZBaseTask* task) = 0;
};
