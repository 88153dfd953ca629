/*
 * Runs the agent's life cycle against the service and routes device requests to the delegate.
 * Starting takes two steps: "agent.register" stores the identity, then "agent.start" sets
 * m_online. The later operations need the stored id, and their replies change local state only on
 * success. Device events go through the transport's accept to a delegate callback, and the app's
 * answer returns through the request object to the transport. Code that uses m_delegate must allow
 * for cleanup, which sets it to null.
 */
#include "SDK/QoAgentServeModel.h"

#include "SDK/QoAgentTransport.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkError.h"
#include "SDK/SdkLog.h"

namespace {
// The service's own text wins; the text looked up by code is used only when the reply has none.
QString messageOf(const SdkReply& reply)
{
    return reply.message.isEmpty() ? SdkError::messageForCode(reply.code) : reply.message;
}
}

QoAgentServeModel::QoAgentServeModel(QoAgentServeModelDelegate* delegate)
    : m_delegate(delegate)
    , m_transport(std::make_shared<QoAgentTransport>())
{
    attachDelegate(delegate);
    // Both reports capture this, so the destructor has to clear them. They go through deliver like
    // the other delegate calls.
    m_transport->setFileReports(
        [this](const QoAgentRequestPtr& request) {
            deliver([this, request] { m_delegate->onFileResponseCompleted(request); });
        },
        [this](const QoAgentRequestPtr& request, qint32 code, const QString& message) {
            deliver([this, request, code, message] { m_delegate->onFileResponseFailed(request, code, message); });
        });
    // Without a session at construction nothing is subscribed, and this model then gets no device
    // requests.
    if (RiZevadoRED* s = session()) {
        s->connection()->subscribe(QStringLiteral("agent.request"), this, [this](const QJsonObject& e) { onDeviceRequest(e); });
        connect(s, &RiZevadoRED::channelResumed, this, &QoAgentServeModel::restartSilently);
        // With m_online cleared, a later channelResumed restarts nothing until a start succeeds
        // again.
        connect(s, &RiZevadoRED::sessionEnded, this, [this] { m_online = false; });
    }
}

QoAgentServeModel::~QoAgentServeModel()
{
    // Another holder of the shared transport may keep it alive past this point; empty reports stop
    // it from calling into a destroyed model.
    m_transport->setFileReports({}, {});
}

// The caller learns of the refusal twice: by the returned code and through the delegate. After
// cleanup only the code is left.
qint32 QoAgentServeModel::refuse(Failure failure, qint32 code)
{
    if (!isCleanedUp())
        deliver([this, failure, code] { (m_delegate->*failure)(code, SdkError::messageForCode(code)); });
    return code;
}

// False means that nothing was sent and `done` will not run, so the caller has to report the
// failure itself.
bool QoAgentServeModel::send(const QString& op, const QJsonObject& args, std::function<void(const SdkReply&)> done)
{
    RiZevadoRED* s = session();
    if (!s || s->userState() != 2)
        return false;
    s->connection()->request(
        op, args, [this, done](const SdkReply& reply) {
            // Checked again when the reply comes, because cleanup may have happened in between and
            // the handlers use m_delegate.
            if (!isCleanedUp())
                done(reply);
        },
        this);
    return true;
}

void QoAgentServeModel::reportFailure(Failure failure, const SdkReply& reply)
{
    SdkLog::write(QStringLiteral("agent: a request failed (%1)").arg(reply.code));
    // Code and text are copied into the closure, which may run after the reply object is gone.
    const QString message = messageOf(reply);
    deliver([this, failure, code = reply.code, message] { (m_delegate->*failure)(code, message); });
}

// A return of 0 means only that the registration was sent; the outcome comes through the delegate.
// A request refused locally is reported as onStartAgentFailed, while a registration refused by the
// service is reported as onRegisterFailed.
qint32 QoAgentServeModel::startAgentWithUniqueId(const QString& uniqueId, const QString& name, qint32 osType, const QString& passcode)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    if (uniqueId.isEmpty())
        return refuse(&QoAgentServeModelDelegate::onStartAgentFailed, SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("unique_id"), uniqueId);
    args.insert(QLatin1String("name"), name);
    args.insert(QLatin1String("os_type"), osType);
    args.insert(QLatin1String("passcode"), passcode);
    const bool sent = send(QStringLiteral("agent.register"), args, [this, args, uniqueId, name, osType, passcode](const SdkReply& reply) {
        if (!reply.ok())
            return reportFailure(&QoAgentServeModelDelegate::onRegisterFailed, reply);
        // Kept only after the service accepts, so a refused registration leaves the earlier
        // identity in place. It must be set before starting, since onDeviceRequest matches events
        // by this id and restartSilently resends all four values.
        m_uniqueId = uniqueId;
        m_name = name;
        m_osType = osType;
        m_passcode = passcode;
        m_registered = true;
        // An agent the service already had is not reported as registered; a missing "created"
        // counts as false. Both cases go on to start with the same arguments.
        if (reply.result.value(QLatin1String("created")).toBool())
            deliver([this] { m_delegate->onRegisterSuccess(); });
        start(args);
    });
    if (!sent)
        return refuse(&QoAgentServeModelDelegate::onStartAgentFailed, SdkError::kInvalid);
    return 0;
}

// The public call has already returned 0 by now, so a failure here can reach the app only through
// onStartAgentFailed.
void QoAgentServeModel::start(const QJsonObject& args)
{
    const bool sent = send(QStringLiteral("agent.start"), args, [this](const SdkReply& reply) {
        if (!reply.ok())
            return reportFailure(&QoAgentServeModelDelegate::onStartAgentFailed, reply);
        m_online = true;
        deliver([this] { m_delegate->onStartAgentSuccess(); });
    });
    if (!sent)
        refuse(&QoAgentServeModelDelegate::onStartAgentFailed, SdkError::kNotConnected);
}

void QoAgentServeModel::restartSilently()
{
    // The service forgets who is online with the channel; tell it again, unreported.
    if (!m_online || m_uniqueId.isEmpty() || isCleanedUp())
        return;
    // Built from the stored fields rather than the first start's arguments, so a name or passcode
    // changed since then is carried along.
    QJsonObject args;
    args.insert(QLatin1String("unique_id"), m_uniqueId);
    args.insert(QLatin1String("name"), m_name);
    args.insert(QLatin1String("os_type"), m_osType);
    args.insert(QLatin1String("passcode"), m_passcode);
    send(QStringLiteral("agent.start"), args, [](const SdkReply& reply) {
        if (!reply.ok())
            SdkLog::write(QStringLiteral("agent: restart after reconnecting failed (%1)").arg(reply.code));
    });
}

// Needs an id stored by an earlier successful registration; before that it is refused without
// asking the service.
qint32 QoAgentServeModel::setPasscode(const QString& passcode)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    if (m_uniqueId.isEmpty())
        return refuse(&QoAgentServeModelDelegate::onUpdateFailed, SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("unique_id"), m_uniqueId);
    args.insert(QLatin1String("passcode"), passcode);
    const bool sent = send(QStringLiteral("agent.update"), args, [this, passcode](const SdkReply& reply) {
        if (!reply.ok())
            return reportFailure(&QoAgentServeModelDelegate::onUpdateFailed, reply);
        // Changed only once the service has accepted it, so that restartSilently does not resend a
        // refused passcode.
        m_passcode = passcode;
        deliver([this] { m_delegate->onUpdateSuccess(); });
    });
    return sent ? 0 : refuse(&QoAgentServeModelDelegate::onUpdateFailed, SdkError::kInvalid);
}

qint32 QoAgentServeModel::setAgentName(const QString& name)
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    // An empty name is refused here, before anything is sent.
    if (m_uniqueId.isEmpty() || name.isEmpty())
        return refuse(&QoAgentServeModelDelegate::onUpdateFailed, SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("unique_id"), m_uniqueId);
    args.insert(QLatin1String("name"), name);
    const bool sent = send(QStringLiteral("agent.update"), args, [this, name](const SdkReply& reply) {
        if (!reply.ok())
            return reportFailure(&QoAgentServeModelDelegate::onUpdateFailed, reply);
        m_name = name;
        deliver([this] { m_delegate->onUpdateSuccess(); });
    });
    return sent ? 0 : refuse(&QoAgentServeModelDelegate::onUpdateFailed, SdkError::kInvalid);
}

// Only m_online changes, and only on success. The id and m_registered stay, so the agent can still
// be renamed while stopped, and requests go on reaching the delegate until the reply arrives.
qint32 QoAgentServeModel::stopAgent()
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    if (m_uniqueId.isEmpty())
        return refuse(&QoAgentServeModelDelegate::onStopAgentFailed, SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("unique_id"), m_uniqueId);
    const bool sent = send(QStringLiteral("agent.stop"), args, [this](const SdkReply& reply) {
        if (!reply.ok())
            return reportFailure(&QoAgentServeModelDelegate::onStopAgentFailed, reply);
        m_online = false;
        deliver([this] { m_delegate->onStopAgentSuccess(); });
    });
    return sent ? 0 : refuse(&QoAgentServeModelDelegate::onStopAgentFailed, SdkError::kInvalid);
}

qint32 QoAgentServeModel::unregisterAgent()
{
    if (isCleanedUp())
        return SdkError::kInvalid;
    if (m_uniqueId.isEmpty())
        return refuse(&QoAgentServeModelDelegate::onUnregisterFailed, SdkError::kInvalid);
    QJsonObject args;
    args.insert(QLatin1String("unique_id"), m_uniqueId);
    const bool sent = send(QStringLiteral("agent.unregister"), args, [this](const SdkReply& reply) {
        if (!reply.ok())
            return reportFailure(&QoAgentServeModelDelegate::onUnregisterFailed, reply);
        // Both flags drop together once the service confirms; a refusal leaves both as they were.
        m_online = false;
        m_registered = false;
        deliver([this] { m_delegate->onUnregisterSuccess(); });
    });
    return sent ? 0 : refuse(&QoAgentServeModelDelegate::onUnregisterFailed, SdkError::kInvalid);
}

void QoAgentServeModel::cleanup()
{
    UserModelBase::cleanup();
    // Reply handlers call through this pointer, which is why send tests isCleanedUp before it runs
    // them.
    m_delegate = nullptr;
}

// A null request is ignored. The result of answerListing is dropped too, so a second answer, or
// one after the timeout, has no effect and gives no callback.
void QoAgentServeModel::sendResponse(const QoAgentRequestPtr& request)
{
    if (request)
        request->answerListing();
}

void QoAgentServeModel::sendErrorResponse(const QoAgentRequestPtr& request, qint32 errorCode, const QString& message)
{
    if (request)
        request->answerError(errorCode, message);
}

// Returns before the upload ends; the result comes later as onFileResponseCompleted or
// onFileResponseFailed.
void QoAgentServeModel::sendFileResponse(const QoAgentRequestPtr& request, const QString& filePath, const QString& mimeType)
{
    if (request)
        request->answerFile(filePath, mimeType);
}

// Answers a device's progress query with what the transport has recorded; the caller itself gets
// no figures back.
void QoAgentServeModel::queryFileUploadProgress(const QoAgentRequestPtr& request)
{
    if (request)
        request->answerUploadProgress();
}

// The test for an empty m_uniqueId matters because an event without "unique_id" reads as an empty
// string, which would otherwise match a model that has not registered yet.
void QoAgentServeModel::onDeviceRequest(const QJsonObject& event)
{
    // Several models may share the channel; each takes its own agent's requests.
    if (event.value(QLatin1String("unique_id")).toString() != m_uniqueId || m_uniqueId.isEmpty())
        return;
    // Null also for an id that is still pending, so a repeated event is dropped here and the first
    // request stays in force.
    const QoAgentRequestPtr request = QoAgentTransport::accept(m_transport, event);
    if (!request) {
        SdkConnection::logDropped(QStringLiteral("malformed device request"));
        return;
    }
    // Comes after accept so that the refusal goes out as a normal answer. The device hears at once
    // instead of waiting for the timeout, and the pending entry is released.
    if (!m_online || !canDeliver()) {
        request->answerError(SdkError::kServiceError, SdkError::messageForCode(SdkError::kServiceError));
        return;
    }
    // The closure holds a shared pointer, which keeps the request alive until it runs. The answer
    // timer has been running since accept, so any delay here counts against the app's time.
    deliver([this, request] {
        switch (request->requestKind()) {
        case QoAgentRequest::RequestKind::ListFolder:
            m_delegate->onListFolderRequest(request);
            break;
        case QoAgentRequest::RequestKind::PreviewFile:
            m_delegate->onPreviewFileRequest(request);
            break;
        case QoAgentRequest::RequestKind::UploadResource:
            m_delegate->onUploadResourceRequest(request);
            break;
        case QoAgentRequest::RequestKind::QueryUploadProgress:
            m_delegate->onQueryUploadProgressRequest(request);
            break;
        case QoAgentRequest::RequestKind::DownloadFile:
            m_delegate->onDownloadFileRequest(request);
            break;
        }
    });
}
