#pragma once
// What the upload and download tasks share: the state their progress window
// shows (title, progress, a bar without a value, a failure and its reason),
// reported as signals so that a task runs the same with or without a window.
// The window itself is made and attached by whoever shows the task.
#include "SDK/CUserBoard.h"
#include "Transfer/PZUploadProgressWindowController.h"
#include "Transfer/PZUploadProgressWindowControllerDelegate.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class PZBaseTask : public QObject, public PZUploadProgressWindowControllerDelegate {
    Q_OBJECT
public:
    explicit PZBaseTask(QObject* parent = nullptr);
    ~PZBaseTask() override;

    // Null until the task is shown.
    PZUploadProgressWindowController* progressWindowController() const { return m_progressWindowController.get(); }
    void setProgressWindowController(std::unique_ptr<PZUploadProgressWindowController> controller);

    // What the window pictures: the target binders, or a picture of its own.
    virtual QList<CUserBoardPtr> coverBoards() const { return {}; }
    virtual QImage coverImage() const { return {}; }

    QString title() const { return m_title; }
    double progress() const { return m_progress; }
    bool isIndeterminate() const { return m_indeterminate; }
    bool isFailed() const { return m_failed; }
    QString failureMessage() const { return m_failureMessage; }

    // Stops the transfer; no report follows.
    virtual void close() {}
    virtual void run() = 0;

signals:
    void titleChanged(const QString& title);
    void progressChanged(double progress);
    void indeterminateChanged(bool indeterminate);
    void failedChanged(bool failed);
    void failureMessageChanged(const QString& message);

protected:
    void setTitle(const QString& title);
    void setProgress(double progress);
    void setIndeterminate(bool indeterminate);
    void setFailed(bool failed);
    void setFailureMessage(const QString& message);

private:
    std::unique_ptr<PZUploadProgressWindowController> m_progressWindowController;
    QString m_title;
    double m_progress = 0;
    bool m_indeterminate = true;
    bool m_failed = false;
    QString m_failureMessage;
};
