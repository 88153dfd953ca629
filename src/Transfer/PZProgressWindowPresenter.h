#pragma once
// The transfers' progress windows: one made for each task as it is shown,
// following the task's signals, stacked from the top right of the first
// screen (PZProgressWindowStack), faded in and out and moved up when one goes.
#include "Transfer/PZTransferPresenter.h"

#include <QObject>
#include <QRect>

class QWidget;

class PZProgressWindowPresenter : public QObject, public PZTransferPresenter {
    Q_OBJECT
public:
    explicit PZProgressWindowPresenter(QObject* parent = nullptr);

    void showTask(PZBaseTask* task, int count) override;
    void closeGap(PZBaseTask* gone, const QList<PZBaseTask*>& tasks, std::function<void()> then) override;
    void hideTask(PZBaseTask* task) override;

    // Makes the task's window and keeps it in step with the task.
    static void attachWindow(PZBaseTask* task);

private:
    static QRect firstScreen();
};
