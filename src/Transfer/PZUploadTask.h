#pragma once
// One upload job (a clip, a recording or chosen files) into one or more
// binders: the material is prepared, then one request per binder goes through
// the task's own SDK upload model, one after another. Its work folder is made
// in the session's temporary folder (the system's when it has no session).
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "SDK/BoardDocumentUploadModelDelegate.h"
#include "Transfer/PZBaseTask.h"
#include "Transfer/PZUploadChannel.h"
#include "Transfer/PZUploadRequest.h"
#include "Transfer/PZUnfinishedUploads.h"
#include "Transfer/PZUploadTaskDelegate.h"

#include <QImage>
#include <QList>
#include <QUrl>

#include <memory>
#include <mutex>

class RiZevadoRED;

class PZUploadTask : public PZBaseTask, public BoardDocumentUploadModelDelegate {
    Q_OBJECT
public:
    enum TaskType { Files = 0,
                    Image = 1,
                    Media = 2 };

    // `session` (not owned) may be null.
    PZUploadTask(RiZevadoRED* session, const QList<QUrl>& files, const QList<CUserBoardPtr>& boards);
    PZUploadTask(RiZevadoRED* session, const QImage& image, const QString& comment, const QList<CUserBoardPtr>& boards);
    PZUploadTask(RiZevadoRED* session, const QString& mediaFile, const QString& comment, quint64 duration,
                 const QList<CUserBoardPtr>& boards);
    ~PZUploadTask() override;

    void setDelegate(PZUploadTaskDelegate* delegate) { m_delegate = delegate; }
    PZUploadTaskDelegate* delegate() const { return m_delegate; }
    // The road the requests take; the SDK's upload model unless set before run().
    void setUploadChannelFactory(PZUploadChannelFactory factory) { m_channelFactory = std::move(factory); }

    QList<CUserBoardPtr> coverBoards() const override { return m_boardsArray; }

    void run() override;
    // Stops the task for good: what is still sending is aborted, and nothing
    // prepared later is sent.
    void close() override;
    bool isRunning() const { return !m_runningRequestArray.isEmpty(); }
    bool isPreparing() const { return m_preparing; }

    qint64 taskType() const { return m_taskType; }
    qint64 totalRequestCount() const { return m_totalRequestCount; }
    double currentProgress() const { return m_currentProgress; }
    // The folder of this task's own copies, archives and clip pictures.
    QString workFolder() const { return m_workFolder; }
    QList<PZUploadRequestPtr> requests() const { return m_allRequests; }

    // BoardDocumentUploadModelDelegate
    void onResourceUploadProgress(const CBoardPagePtr& page, qint32 completedBytes, qint32 totalBytes) override;
    void onResourceUploaded(const CBoardPagePtr& page) override;
    void onResourceUploadFailed(const CBoardPagePtr& page, qint32 code, const QString& message) override;
    void onUploadDocumentRequestProgressWithCompletedBytes(qint32 completedBytes, qint32 totalBytes,
                                                           const QString& tag) override;
    void onUploadDocumentRequestSuccessWithTag(const QString& tag) override;
    void onUploadDocumentRequestFailed(qint32 code, const QString& message, const QString& tag) override;

    // Cancel in any state; Try again and the save of a clip or recording
    // only once the task has failed and nothing of it runs.
    void cancel() override;
    void retry() override;
    bool canSaveFailed() const override;
    QString failedFileName() const override;
    // Success once the file is there; a failed save keeps the task waiting and
    // what was at `path` as it was.
    bool saveFailedTo(const QString& path, QString* error = nullptr) override;

    // Copies or zips the chosen items into `folder` (one subfolder each, so
    // equal names never meet); the prepared paths in the order they finished.
    // `leftOutLinks` gets the links of chosen folders left out of their archives.
    static QStringList prepareFiles(const QList<QUrl>& files, const QString& folder, const std::atomic_bool* stop,
                                    QStringList* leftOutLinks = nullptr);

private:
    struct Preparation {
        std::mutex lock;
        bool cancelled = false;
        bool handedBack = false;
        std::atomic_bool stop = false;
        QStringList leftOutLinks;
    };

    void setup(RiZevadoRED* session);
    PZUploadChannel* channel();
    void runImage();
    void runMedia();
    void runFiles();
    void startRequests();
    void notePartsOfRequests();
    void runningRequest(const PZUploadRequestPtr& request);
    void advance();
    PZUploadRequestPtr requestForPage(const CBoardPagePtr& page) const;
    PZUploadRequestPtr requestForFileId(const QString& tag) const;
    void finishRequest(const PZUploadRequestPtr& request, bool failed);
    void removeWorkFolder();

    PZDelegatePointer<PZUploadTaskDelegate> m_delegate;
    QList<PZUploadRequestPtr> m_requestArray;
    QList<PZUploadRequestPtr> m_runningRequestArray;
    QList<PZUploadRequestPtr> m_failedRequestArray;
    QList<PZUploadRequestPtr> m_allRequests;
    qint64 m_totalRequestCount = 0;
    double m_currentProgress = 0;
    QString m_tmpTitle;
    PZUploadChannelFactory m_channelFactory;
    std::unique_ptr<PZUploadChannel> m_uploadModel;
    qint64 m_taskType = Files;
    QList<CUserBoardPtr> m_boardsArray;
    QList<QUrl> m_files;
    QImage m_image;
    QString m_comment;
    QString m_mediaFile;
    quint64 m_mediaDuration = 0;
    QString m_workFolder;
    // What a run that ends too soon leaves beside the work folder.
    PZUnfinishedUploads::Upload m_note;
    std::shared_ptr<Preparation> m_preparation;
    bool m_preparing = false;
    bool m_closed = false;
};
