#pragma once
// This computer as an agent of the user: registration, start, stop, name and
// access-code changes, and the answers to the requests of the user's devices.
#include "SDK/QoAgentRequest.h"
#include "SDK/QoAgentServeModelDelegate.h"
#include "SDK/UserModelBase.h"

#include <QJsonObject>

#include <memory>

class QoAgentTransport;
struct SdkReply;

class QoAgentServeModel : public UserModelBase {
    Q_OBJECT
public:
    explicit QoAgentServeModel(QoAgentServeModelDelegate* delegate);
    ~QoAgentServeModel() override;

    qint32 startAgentWithUniqueId(const QString& uniqueId, const QString& name, qint32 osType, const QString& passcode);
    qint32 setPasscode(const QString& passcode);
    qint32 setAgentName(const QString& name);
    qint32 stopAgent();
    qint32 unregisterAgent();
    bool isRegistered() const { return m_registered; }
    bool isOnline() const { return m_online; }
    void cleanup() override;

    void sendResponse(const QoAgentRequestPtr& request);
    void sendErrorResponse(const QoAgentRequestPtr& request, qint32 errorCode, const QString& message);
    // The file is opened before this returns; the caller may remove it then.
    void sendFileResponse(const QoAgentRequestPtr& request, const QString& filePath, const QString& mimeType = QString());
    void queryFileUploadProgress(const QoAgentRequestPtr& request);

private:
    using Failure = void (QoAgentServeModelDelegate::*)(qint32, const QString&);
    // A request that the model refuses now: its code, with the failure callback later.
    qint32 refuse(Failure failure, qint32 code);
    // Sends `op`; `done` runs with the reply unless the model was cleaned up.
    bool send(const QString& op, const QJsonObject& args, std::function<void(const SdkReply&)> done);
    void reportFailure(Failure failure, const SdkReply& reply);
    void start(const QJsonObject& args);
    void restartSilently();
    void onDeviceRequest(const QJsonObject& event);

    QoAgentServeModelDelegate* m_delegate;
    std::shared_ptr<QoAgentTransport> m_transport;
    QString m_uniqueId;
    QString m_name;
    qint32 m_osType = 0;
    QString m_passcode;
    bool m_registered = false;
    bool m_online = false;
};
