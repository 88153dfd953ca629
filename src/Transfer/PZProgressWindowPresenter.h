#pragma once
// The transfers' progress windows: one made for each task as it is shown,
// following the task's signals, stacked from the top right of the first
// screen (PZProgressWindowStack), faded in and out and moved up when one goes.
// It owns the windows (each goes with its task) and is their delegate: their
// buttons reach the task as cancel(), retry() and, through a save panel it
// opens on the window, saveFailedTo().
#include "Transfer/PZTransferPresenter.h"
#include "Transfer/PZUploadProgressWindowControllerDelegate.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <map>
#include <memory>

class PZUploadProgressWindowController;
class QFileDialog;
class QWidget;

class PZProgressWindowPresenter : public QObject,
                                  public PZTransferPresenter,
                                  public PZUploadProgressWindowControllerDelegate {
    Q_OBJECT
public:
    explicit PZProgressWindowPresenter(QObject* parent = nullptr);
    ~PZProgressWindowPresenter() override;

    void showTask(PZBaseTask* task, int count) override;
    void closeGap(PZBaseTask* gone, const QList<PZBaseTask*>& tasks, std::function<void()> then) override;
    void hideTask(PZBaseTask* task) override;

    // Makes the task's window, if it has none, and keeps it in step with the task.
    PZUploadProgressWindowController* attachWindow(PZBaseTask* task);
    // The task's window; null until it is shown.
    PZUploadProgressWindowController* windowFor(const PZBaseTask* task) const;
    // The open Save To Local panel of the task's window, if any.
    QFileDialog* savePanelFor(const PZBaseTask* task) const;

    void uploadProgressWindowCancle(PZUploadProgressWindowController* controller) override;
    void uploadProgressWindowTryAgain(PZUploadProgressWindowController* controller) override;
    void uploadProgressWindowSaveLocol(PZUploadProgressWindowController* controller) override;

private:
    struct Shown {
        QPointer<PZBaseTask> task;
        std::unique_ptr<PZUploadProgressWindowController> window;
        QPointer<QFileDialog> savePanel;
    };

    static QRect firstScreen();
    QWidget* windowOf(const PZBaseTask* task) const;
    Shown* shownWith(const PZUploadProgressWindowController* controller);

    std::map<const PZBaseTask*, Shown> m_shown;
};
