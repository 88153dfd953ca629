#pragma once
// Drives the SDK's agent server model: starts this computer as the user's
// agent, changes its name and access code, stops and unregisters it, and
// keeps its identity in the settings store as the SDK reports success. Each
// request's outcome goes to the delegate that made it, and to no other. Answers the requests of the user's devices: folder
// listings, previews and file fetches, never beyond the shared folders.
#include "Agent/PZAgentManagerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "SDK/QoAgentServeModelDelegate.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class PZAgentInformation;
class PZAgentSharedReach;
class QoAgentServeModel;
class QTemporaryDir;

class PZAgentManager : public QObject, public QoAgentServeModelDelegate {
    Q_OBJECT
public:
    // Keeps the agent's identity and reads the shared folders in `information`
    // (not owned), which must outlive it.
    explicit PZAgentManager(PZAgentInformation* information);
    ~PZAgentManager() override;

    // "QOAGENT" and the hardware address as 12 upper-case hex digits.
    static QString agentUniqueId();
    static QString agentUniqueIdForAddress(const QString& hardwareAddress);

    qint32 startAgentWithName(const QString& name, const QString& passcode, PZAgentManagerDelegate* delegate);
    void updatePassward(const QString& passcode, PZAgentManagerDelegate* delegate);
    void updateName(const QString& name, PZAgentManagerDelegate* delegate);
    void stopAgentWithDelegate(PZAgentManagerDelegate* delegate);
    void unregisterAgentWithDelegate(PZAgentManagerDelegate* delegate);

    // The session ended: this computer's agent was the account's that went,
    // so its model, its name and code and every request waiting go too. The
    // settings store keeps what it holds; the sign-out clears that.
    void forgetSession();

    bool isRegistered() const;
    bool isOnline() const;
    QString uniqueId() const;
    QString name() const;
    QString passcode() const;
    // The caller of the oldest request still waiting for its outcome.
    PZAgentManagerDelegate* delegate() const;

    void onRegisterSuccess() override;
    void onRegisterFailed(qint32 code, const QString& message) override;
    void onStartAgentSuccess() override;
    void onStartAgentFailed(qint32 code, const QString& message) override;
    void onStopAgentSuccess() override;
    void onStopAgentFailed(qint32 code, const QString& message) override;
    void onUpdateSuccess() override;
    void onUpdateFailed(qint32 code, const QString& message) override;
    void onUnregisterSuccess() override;
    void onUnregisterFailed(qint32 code, const QString& message) override;

    void onListFolderRequest(const QoAgentRequestPtr& request) override;
    void onPreviewFileRequest(const QoAgentRequestPtr& request) override;
    void onUploadResourceRequest(const QoAgentRequestPtr& request) override;
    void onQueryUploadProgressRequest(const QoAgentRequestPtr& request) override;
    void onDownloadFileRequest(const QoAgentRequestPtr& request) override;
    void onFileResponseCompleted(const QoAgentRequestPtr& request) override;
    void onFileResponseFailed(const QoAgentRequestPtr& request, qint32 code, const QString& message) override;

    // Entry kinds of a listing.
    enum EntryType : qint32 { EntryNone = 0,
                              EntryFile = 10,
                              EntryFolder = 20,
                              EntryDrive = 30 };
    static qint32 entryTypeForPath(const QString& path);

    // Where previews and copies are written, each in a folder of its own
    // (the session's temporary folder); without it, nothing is answered with a file.
    void setTemporaryFolderSource(std::function<QString()> source);

private:
    bool listFolderForEntity(const QoAgentRequestPtr& request);
    qint32 previewFileForEntry(const QoAgentRequestPtr& request);
    qint32 uploadFileWithEntry(const QoAgentRequestPtr& request);
    void addChildToEntry(const QoAgentRequestPtr& request, const QString& path);
    void addChildToEntry(const QoAgentRequestPtr& request, const QString& path, const QString& name);
    // The mapped local path of a device's path, a bare name taken in the home folder.
    QString localPathOf(const QString& devicePath) const;
    // A descriptor of the regular file at `path` when it is in reach (no
    // final link followed), or -1 with `code` telling why.
    int openInReach(const QString& path, const PZAgentSharedReach& reach, qint32 missingCode, qint32* code) const;
    std::unique_ptr<QTemporaryDir> answerFolder() const;
    // The model, unless its session cleaned it up: then it is dropped.
    QoAgentServeModel* liveModel();
    void dropModel();

    using Report = PZAgentManagerDelegate::Report;
    // Requests whose outcomes the SDK reports in the order they were made.
    enum class Kind { Start,
                      Update,
                      Stop,
                      Unregister };
    struct Caller {
        PZDelegatePointer<PZAgentManagerDelegate> delegate;
        QPointer<QObject> object;
        bool isQObject = false;
        static Caller of(PZAgentManagerDelegate* delegate);
        // Null once a QObject caller is gone.
        PZAgentManagerDelegate* get() const;
    };
    void expect(Kind kind, PZAgentManagerDelegate* delegate);
    Caller answered(Kind kind);
    // The caller when it is still there and answers `report`.
    static PZAgentManagerDelegate* answering(const Caller& caller, Report report);
    // A name or access code change sent and not yet answered.
    struct Update {
        enum class Field { Name,
                           Passcode } field;
        QString value;
    };
    void sendUpdate(const Update& update, PZAgentManagerDelegate* delegate);
    void persistIdentity();
    void setText(QString& field, const QString& value);
    void runPendingUnregister();

    PZAgentInformation* m_information;
    mutable QMutex m_fieldLock;
    QString m_uniqueId;
    QString m_name;
    QString m_passcode;
    std::array<QList<Caller>, 4> m_callers;
    // In the order sent, beside the update callers.
    QList<Update> m_updates;
    QPointer<QoAgentServeModel> m_agentServerModel;
    std::function<void()> m_unregisterBlock;
    std::function<QString()> m_temporaryFolder;
};
