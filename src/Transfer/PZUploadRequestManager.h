#pragma once
// Every transfer of the application goes through here: uploads wait in line
// and run one at a time, downloads start at once. The presenter shows the
// tasks (their progress windows, when a display is there); a finished upload
// plays the "upload" sound. The hub owns the one manager of a run.
#include "SDK/CUserBoard.h"
#include "Transfer/PZDownloadTaskDelegate.h"
#include "Transfer/PZUploadChannel.h"
#include "Transfer/PZUploadTaskDelegate.h"

#include <QImage>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class PZBaseTask;
class PZDownloadTask;
class PZTransferPresenter;
class PZUploadTask;
class RiZevadoRED;

class PZUploadRequestManager : public QObject,
                               public PZUploadTaskDelegate,
                               public PZDownloadTaskDelegate {
    Q_OBJECT
public:
    // Shows its tasks in progress windows when the application has widgets.
    PZUploadRequestManager();
    // Shows them through `presenter` (not owned; none: no windows at all).
    explicit PZUploadRequestManager(PZTransferPresenter* presenter);
    ~PZUploadRequestManager() override;
    // The session the uploads handed in from now on work in (not owned); none: the system's temporary folder.
    void setSession(RiZevadoRED* session);

    void uploadFiles(const QList<QUrl>& files, const QList<CUserBoardPtr>& boards);
    void uploadImage(const QImage& image, const QString& comment, const QList<CUserBoardPtr>& boards);
    void uploadMedia(const QString& mediaFile, const QString& comment, quint64 duration, const QList<CUserBoardPtr>& boards);
    void downloadFileWithURLRequest(const QNetworkRequest& request);
    // A download made elsewhere (the web engine's own); the manager owns it from now on.
    void addDownloadTask(PZDownloadTask* task);
    void cancelAllTask();
    // Whether a transfer is under way; a failed download whose window still
    // shows why is not.
    bool isRunning() const { return m_isRunning; }

    QList<PZBaseTask*> taskArray() const;
    // Downloads go through this network access (cookies of the web windows); optional.
    void setNetworkAccessManager(QNetworkAccessManager* network) { m_network = network; }
    // The road of the uploads handed in from now on; the SDK's upload model unless set.
    void setUploadChannelFactory(PZUploadChannelFactory factory) { m_channelFactory = std::move(factory); }

    void uploadTaskSuccess(PZUploadTask* task) override;
    void uploadTaskFialed(PZUploadTask* task, const QString& message) override;
    void uploadTaskCancle(PZUploadTask* task) override;
    void uploadTaskLeftOutLinks(PZUploadTask* task, const QStringList& links) override;
    void downloadTaskSuccess(PZDownloadTask* task) override;
    void downloadTaskFialed(PZDownloadTask* task, const QString& message) override;
    void downloadTaskCancel(PZDownloadTask* task) override;

signals:
    // After a task left the list (tests and the shell follow the queue through it).
    void taskRemoved();

private:
    void addUploadTask(PZUploadTask* task);
    PZUploadTask* nextUploadTask() const;
    bool isFirstUploadTask() const;
    void showProgressWinodwForTask(PZBaseTask* task);
    // The task's end: its window fades out and the ones below move up, then
    // `then` runs, once, unless everything was cancelled meanwhile.
    void closeGapOfTask(PZBaseTask* task, std::function<void()> then);
    void removeTask(PZBaseTask* task);
    void runTask(PZBaseTask* task);
    void updateRunning();

    QList<QPointer<PZBaseTask>> m_taskArray;
    QList<QPointer<PZBaseTask>> m_started;
    QList<QPointer<PZBaseTask>> m_ending;
    QPointer<QNetworkAccessManager> m_network;
    std::unique_ptr<PZTransferPresenter> m_ownPresenter;
    PZTransferPresenter* m_presenter = nullptr;
    PZUploadChannelFactory m_channelFactory;
    QPointer<RiZevadoRED> m_session;
    quint64 m_generation = 0;
    bool m_isRunning = false;
};
