#pragma once
// Every transfer of the application goes through here: uploads wait in line
// and run one at a time, downloads start at once. Each task's progress window
// is stacked at the top right of the first screen and the gap closed when one
// goes; a finished upload plays the "upload" sound.
#include "SDK/CUserBoard.h"
#include "Transfer/PZDownloadTaskDelegate.h"
#include "Transfer/PZUploadProgressWindowControllerDelegate.h"
#include "Transfer/PZUploadTaskDelegate.h"

#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

#include <functional>

class PZBaseTask;
class PZDownloadTask;
class PZUploadTask;
class QWidget;

class PZUploadRequestManager : public QObject,
                               public PZUploadTaskDelegate,
                               public PZDownloadTaskDelegate,
                               public PZUploadProgressWindowControllerDelegate {
    Q_OBJECT
public:
    PZUploadRequestManager();
    ~PZUploadRequestManager() override;
    static PZUploadRequestManager* sharedInstance();

    void uploadFiles(const QList<QUrl>& files, const QList<CUserBoardPtr>& boards);
    void uploadImage(const QImage& image, const QString& comment, const QList<CUserBoardPtr>& boards);
    void uploadMedia(const QString& mediaFile, const QString& comment, quint64 duration, const QList<CUserBoardPtr>& boards);
    void downloadFileWithURLRequest(const QNetworkRequest& request);
    void cancelAllTask();
    bool isRunning() const { return m_isRunning; }

    QList<PZBaseTask*> taskArray() const;
    // Downloads go through this network access (cookies of the web windows); optional.
    void setNetworkAccessManager(QNetworkAccessManager* network) { m_network = network; }

    void uploadTaskSuccess(PZUploadTask* task) override;
    void uploadTaskFialed(PZUploadTask* task, const QString& message) override;
    void uploadTaskCancle(PZUploadTask* task) override;
    void downloadTaskSuccess(PZDownloadTask* task) override;
    void downloadTaskFialed(PZDownloadTask* task, const QString& message) override;
    void downloadTaskCancel(PZDownloadTask* task) override;
    void uploadProgressWindowCancle(PZUploadProgressWindowController* controller) override;

signals:
    // After a task left the list (tests and the shell follow the queue through it).
    void taskRemoved();

private:
    void addUploadTask(PZUploadTask* task);
    PZUploadTask* nextUploadTask() const;
    bool isFirstUploadTask() const;
    void showProgressWinodwForTask(PZBaseTask* task);
    // Fades the task's window out, moves the windows below it up, then runs `then`.
    void closeGapOfTask(PZBaseTask* task, std::function<void()> then);
    void closeGapOfWindow(QWidget* window, std::function<void()> then);
    void removeTask(PZBaseTask* task);
    void runTask(PZBaseTask* task);
    void updateRunning();
    static QRect firstScreen();

    QList<QPointer<PZBaseTask>> m_taskArray;
    QList<QPointer<PZBaseTask>> m_started;
    QPointer<QNetworkAccessManager> m_network;
    bool m_isRunning = false;
};
