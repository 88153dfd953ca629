#pragma once
// What the upload and download tasks share: the state a progress window
// shows (title, progress, a bar without a value, a failure and its reason),
// reported as signals, and what its buttons ask for. A task knows no window:
// whoever shows it (PZProgressWindowPresenter) owns the window, opens any
// file dialog and calls cancel(), retry() and saveFailedTo().
#include "SDK/CUserBoard.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

class PZBaseTask : public QObject {
    Q_OBJECT
public:
    explicit PZBaseTask(QObject* parent = nullptr);
    ~PZBaseTask() override;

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

    // The user ends the task: its delegate hears of it, then it stops.
    virtual void cancel() = 0;
    // A failed task sends what failed once more; nothing otherwise.
    virtual void retry() {}
    // Whether the failed material can be saved to a file now, under which
    // suggested name, and the saving itself (a place the user chose).
    virtual bool canSaveFailed() const { return false; }
    virtual QString failedFileName() const { return {}; }
    // False when nothing was saved, with the reason in `error` when a copy failed.
    virtual bool saveFailedTo(const QString& path, QString* error = nullptr)
    {
        Q_UNUSED(path)
        Q_UNUSED(error)
        return false;
    }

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
    QString m_title;
    double m_progress = 0;
    bool m_indeterminate = true;
    bool m_failed = false;
    QString m_failureMessage;
};
