/*
 * Runs the signed-in session: requests go out over one connection, and what comes back reaches the
 * models and the delegate through one delivery queue. A session starts from the kept token, read
 * in the constructor and presented by resume(), or from signIn(), which authenticates its own
 * channel. Both load the conversations before they post onConnected, state 2 and the held pushes,
 * in that order. m_sessionState changes at once and guards the logic here, while m_state follows
 * when the queued callback runs. Logout, revocation, a refused token and a sign-in whose list
 * fails to load all leave through endSession().
 */
#include "SDK/RiZevadoRED.h"

#include "SDK/CachedSession.h"
#include "SDK/DeliveryQueue.h"
#include "SDK/PictureCache.h"
#include "SDK/QoBinderApp.h"
#include "SDK/SdkConfig.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkConversationStore.h"
#include "SDK/SdkError.h"
#include "SDK/SdkLog.h"
#include "SDK/SdkPictureFilter.h"
#include "SDK/UserModelBase.h"
#include "SDK/WebSocketTransport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
// Set by the constructor and cleared by the destructor only while it still points to that object,
// so a newer instance is not lost when an older one goes.
RiZevadoRED* g_instance = nullptr;
// Crash files are small; anything bigger is not a crash report.
constexpr qint64 kMaxCrashReportSize = 16 * 1024 * 1024;
// The service's web tokens live an hour; a new one comes well before.
constexpr int kWebTokenRenewMs = 30 * 60 * 1000;
// A sign-in the service says it holds back longer than this fails at once,
// saying so, rather than run into the request's time-out.
constexpr int kSlowedSignInPatienceMs = 15000;

// The static inside the function exists from the first call on, so a factory can be set before any
// session is made. The reference lets setTransportFactory() assign to it.
RiZevadoRED::Transport& transportFactory()
{
    static RiZevadoRED::Transport factory;
    return factory;
}

void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    // Applied to a folder that was already there too, so looser permissions from before are
    // narrowed to the owner.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}

RiZevadoRED::RiZevadoRED(const QString& appName, const QString& dataFolder, QoBinderApp* delegate)
    : m_appName(appName)
    , m_dataFolder(dataFolder)
    , m_baseURL(SdkConfig::serviceBaseURL())
    , m_delegate(delegate)
{
    g_instance = this;
    // The delegate's interface is no QObject, but the object behind it may be one. The cast finds
    // that out, and the QPointer then notices when it is destroyed.
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    // Kept apart from the pointer, because a null QPointer alone could mean either a delegate that
    // never was a QObject or one that has been destroyed.
    m_delegateIsQObject = m_delegateObject != nullptr;
    makePrivateFolder(m_dataFolder);
    makePrivateFolder(getResourceTempFolder());

    m_queue = new DeliveryQueue(this);
    m_network = new QNetworkAccessManager(this);
    m_pictures = new PictureCache(QDir(m_dataFolder).filePath(QStringLiteral("cache")), m_baseURL, this);
    connect(m_pictures, &PictureCache::pictureReady, this, &RiZevadoRED::onPictureReady);
    // The factory's result is called at once. The connection makes itself the transport's parent
    // and so owns it from here.
    SdkTransport* transport = transportFactory() ? transportFactory()()
                                                 : new WebSocketTransport(SdkConfig::webSocketURL(m_baseURL));
    m_connection = new SdkConnection(transport, this);
    // Only the SDK's own downloads are pictures; whatever the service names elsewhere is not opened.
    m_connection->setIncomingFilter([this](const QJsonObject& json) { return ownPicturesOnly(json); });
    connect(m_connection, &SdkConnection::connected, this, &RiZevadoRED::onConnectionUp);
    connect(m_connection, &SdkConnection::disconnected, this, &RiZevadoRED::onConnectionLost);
    // Subscribed once for the life of the session object, before the channel can open further
    // down. The handlers therefore check m_sessionState themselves, as events are not tied to one
    // sign-in.
    m_connection->subscribe(QStringLiteral("push"), this, [this](const QJsonObject& e) { onPush(e); });
    m_connection->subscribe(QStringLiteral("user.updated"), this, [this](const QJsonObject& e) { onUserUpdated(e); });
    m_connection->subscribe(QStringLiteral("session.slowed"), this, [this](const QJsonObject& e) { onSignInSlowed(e); });
    m_connection->subscribe(QStringLiteral("session.revoked"), this, [this](const QJsonObject&) {
        SdkLog::write(QStringLiteral("the service ended the session"));
        endSession();
    });
    m_conversations = new SdkConversationStore(this);
    m_webTokenTimer = new QTimer(this);
    m_webTokenTimer->setInterval(kWebTokenRenewMs);
    connect(m_webTokenTimer, &QTimer::timeout, this, &RiZevadoRED::renewWebToken);

    if (const std::optional<CachedSession> cached = CachedSession::read(m_dataFolder)) {
        m_userId = cached->userId;
        m_token = cached->token;
        // Both states are set directly, with no callback: userState() answers 1 as soon as the
        // constructor returns, and the first change the delegate hears is to 2 or 0.
        m_state = m_sessionState = 1;
        m_connection->setAutoReconnect(true);
        // Comes last, as the channel may need all that is set up above. Once it is up,
        // onConnectionUp() sees state 1 and calls resume().
        m_connection->open();
    }
}

RiZevadoRED::~RiZevadoRED()
{
    // The queue and the connection are children of this object, which QObject deletes only after
    // this body, so cleanup() can still use them.
    cleanup();
    if (g_instance == this)
        g_instance = nullptr;
}

RiZevadoRED* RiZevadoRED::sharedInstance()
{
    return g_instance;
}

void RiZevadoRED::setTransportFactory(Transport factory)
{
    // An empty factory brings the WebSocket transport back, since the constructor tests it before
    // calling it.
    transportFactory() = std::move(factory);
}

QString RiZevadoRED::getResourceTempFolder() const
{
    return QDir(m_dataFolder).filePath(QStringLiteral("tmp"));
}

QString RiZevadoRED::currentUserID() const
{
    // endSession() leaves m_userId as it was, so the state decides. A restored session in state 1
    // already gives its id.
    return m_sessionState == 0 ? QString() : m_userId;
}

qint32 RiZevadoRED::uploadCrashReportWithPath(const QString& path, std::function<void(bool taken)> told)
{
    if (m_cleanedUp)
        return SdkError::kInvalid;
    QFile file(path);
    // A file of exactly 16777216 bytes still passes; one byte more is refused before anything is
    // read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCrashReportSize)
        return SdkError::kInvalid;
    const QByteArray bytes = file.readAll();
    QNetworkRequest request(SdkConfig::httpURL(m_baseURL, QStringLiteral("/crash-reports")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    // Header values are raw bytes, so names are percent-encoded to keep spaces and letters outside
    // ASCII intact.
    request.setRawHeader("X-Crash-File-Name", QUrl::toPercentEncoding(QFileInfo(path).fileName()));
    request.setRawHeader("X-Client-App", QUrl::toPercentEncoding(m_appName));
    QNetworkReply* reply = m_network->post(request, bytes);
    connect(reply, &QNetworkReply::finished, reply, [reply, told = std::move(told)] {
        // Both must hold: a reply without a network error but with status 200 still counts as not
        // taken.
        const bool taken = reply->error() == QNetworkReply::NoError
            && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201;
        if (!taken)
            SdkLog::write(QStringLiteral("crash report upload failed"));
        // The deletion waits for the event loop, so the reply outlives this handler even though it
        // is also the connection's context object.
        reply->deleteLater();
        if (told)
            told(taken);
    });
    return 0;
}

QNetworkCookie RiZevadoRED::webSessionCookie() const
{
    if (m_sessionState != 2 || m_webToken.isEmpty())
        return QNetworkCookie();
    QNetworkCookie cookie("ravelo_session", m_webToken.toLatin1());
    // Only the web client's pages ask for it; no domain: for the service's host alone.
    cookie.setPath(QStringLiteral("/service"));
    cookie.setHttpOnly(true);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    return cookie;
}

void RiZevadoRED::cleanup()
{
    if (m_cleanedUp)
        return;
    // Set before the rest, because refuse() and delegateAlive() look at it: nothing that happens
    // during the steps below can reach a model or the delegate.
    m_cleanedUp = true;
    m_queue->clear();
    for (const QPointer<UserModelBase>& m : std::as_const(m_models))
        if (m)
            m->cleanup();
    m_models.clear();
    m_delegate = nullptr;
    m_delegateObject.clear();
    // Switched off before closing, or the loss of the channel would schedule a new attempt. The
    // cached session is not removed here, so the next start can restore it.
    m_connection->setAutoReconnect(false);
    m_connection->close();
}

void RiZevadoRED::registerModel(UserModelBase* model)
{
    // Models that are gone are dropped at each registration, which keeps the list from growing
    // with dead pointers.
    m_models.removeIf([](const QPointer<UserModelBase>& m) { return m.isNull(); });
    m_models.append(model);
}

qint32 RiZevadoRED::signIn(const QString& op, const QJsonObject& args, UserModelBase* model,
                           std::function<void()> success, Failure failure)
{
    QPointer<UserModelBase> target(model);
    // Checks the model twice: now, and again on delivery, since it can be destroyed or stop taking
    // callbacks while the message waits. After cleanup() it does nothing, and the caller has only
    // the returned code.
    auto refuse = [this, target, failure](qint32 code, const QString& message) {
        if (!target || m_cleanedUp)
            return;
        m_queue->post(target, [target, failure, code, message] {
            if (target && target->canDeliver())
                failure(code, message);
        });
    };
    if (m_cleanedUp || m_sessionState != 0 || m_signingIn) {
        refuse(SdkError::kInvalid, SdkError::messageForCode(SdkError::kInvalid));
        return SdkError::kInvalid;
    }
    m_signingIn = true;
    // The answer compares its own number with the counter. Attempt 3 given up on moves the counter
    // to 4, so a late answer to 3 is ignored.
    const qint64 attempt = ++m_signInAttempt;
    m_slowedSignIn = [refuse] { refuse(SdkError::kTooManyAttempts, SdkError::slowedSignInMessage()); };
    QJsonObject withApp = args;
    withApp.insert(QLatin1String("app"), m_appName);
    // While the attempt runs, a lost channel must fail it rather than be retried behind it.
    // Reconnecting is switched on again once the service has accepted the user.
    m_connection->setAutoReconnect(false);
    // Has to come before the request: with the channel neither open nor opening, request() would
    // fail it. Once opening, the request is kept and sent when the channel is up.
    m_connection->open();
    m_connection->request(
        op, withApp, [this, target, success, refuse, attempt](const SdkReply& reply) {
            // Given up on already (held back too long).
            if (attempt != m_signInAttempt)
                return;
            m_signingIn = false;
            m_slowedSignIn = nullptr;
            const QString userId = reply.result.value(QLatin1String("user_id")).toString();
            const QString token = reply.result.value(QLatin1String("token")).toString();
            // An accepted sign-in without a user id or a token could never be resumed, so it
            // counts as a service error and the state stays 0.
            if (reply.ok() && (userId.isEmpty() || token.isEmpty())) {
                refuse(SdkError::kServiceError, SdkError::messageForCode(SdkError::kServiceError));
                m_connection->close();
                return;
            }
            if (!reply.ok()) {
                refuse(reply.code, signInMessage(reply));
                m_connection->close();
                return;
            }
            m_userId = userId;
            m_token = token;
            m_deviceProof = reply.result.value(QLatin1String("device_token")).toString();
            // Taken as it is, without comparing, because the numbering starts afresh with this
            // session. Pushes numbered up to this value are treated as already seen.
            m_pushSeq = qint64(reply.result.value(QLatin1String("push_seq")).toDouble());
            // A failed write does not fail the sign-in: the session works for this run but cannot
            // be restored at the next start.
            if (!CachedSession{m_userId, m_token}.write(m_dataFolder))
                SdkLog::write(QStringLiteral("could not keep the session in the data folder"));
            // Set before renewWebToken(), which does nothing in state 0. The delegate is told of
            // state 2 only after the list has loaded.
            m_sessionState = 2;
            setProfile(reply.result.value(QLatin1String("user")).toObject());
            m_connection->setAutoReconnect(true);
            renewWebToken();
            // State 2 only once the conversations are here.
            m_heldPushes.clear();
            m_conversations->load([this, target, success, refuse](qint32 code) {
                if (m_sessionState != 2)
                    return;
                if (code != 0) {
                    // Signed in to an empty list would hide every binder: the attempt failed.
                    refuse(code, SdkError::messageForCode(code));
                    // Zeroed first so that endSession() neither posts state 0 nor emits
                    // sessionEnded(): the application was never told of this session, only that
                    // the sign-in failed.
                    m_sessionState = 0;
                    endSession();
                    return;
                }
                // Posted ahead of onConnected, the state and the held pushes, so the model hears
                // of its success before the delegate hears of the session.
                m_queue->post(target, [target, success] {
                    if (target && target->canDeliver())
                        success();
                });
                postToDelegate([](QoBinderApp* d) { d->onConnected(); });
                postState(2);
                deliverHeldPushes();
            });
        },
        this);
    return 0;
}

void RiZevadoRED::onSignInSlowed(const QJsonObject& event)
{
    const double waitMs = event.value(QLatin1String("wait_ms")).toDouble();
    SdkLog::write(QStringLiteral("the service holds the sign-in back for %1 ms").arg(waitMs));
    // A wait of exactly 15000 ms is still sat out; 15001 gives up. The event is also ignored when
    // no sign-in is under way.
    if (!m_signingIn || !m_slowedSignIn || waitMs <= kSlowedSignInPatienceMs)
        return;
    // Closing the channel ends the try at the service too.
    ++m_signInAttempt;
    m_signingIn = false;
    // Emptied before it is called, so the same attempt cannot be failed twice. The refusal is
    // posted before close() fails the pending request, whose answer the raised counter then
    // discards.
    std::exchange(m_slowedSignIn, nullptr)();
    m_connection->close();
}

qint32 RiZevadoRED::logout(UserModelBase* model, std::function<void()> success, Failure failure)
{
    QPointer<UserModelBase> target(model);
    auto refuse = [this, target, failure](qint32 code) {
        m_queue->post(target, [target, failure, code] {
            if (target && target->canDeliver())
                failure(code, SdkError::messageForCode(code));
        });
    };
    if (m_cleanedUp)
        return SdkError::kInvalid;
    // A restored session still in state 1 cannot log out yet, and a second logout is refused while
    // the first waits for its answer.
    if (m_sessionState != 2 || m_loggingOut) {
        refuse(SdkError::kInvalid);
        return SdkError::kInvalid;
    }
    // Without this check a logout asked for while the channel is reopening would be kept and sent
    // later, at some unexpected moment.
    if (!m_connection->isOpen()) {
        refuse(SdkError::kNotConnected);
        return SdkError::kNotConnected;
    }
    // Also keeps onConnectionLost() quiet, so a channel that drops before the answer comes is not
    // reported as onDisconnected.
    m_loggingOut = true;
    m_connection->request(
        QStringLiteral("session.logout"), {}, [this, target, success, failure](const SdkReply& reply) {
            m_loggingOut = false;
            if (!reply.ok()) {
                m_queue->post(target, [target, failure, reply] {
                    if (target && target->canDeliver())
                        failure(reply.code, reply.message.isEmpty() ? SdkError::messageForCode(reply.code) : reply.message);
                });
                return;
            }
            // Posted before endSession() posts state 0, so the model learns of its success first.
            // A refused logout returns above and leaves the session as it was.
            m_queue->post(target, [target, success] {
                if (target && target->canDeliver())
                    success();
            });
            endSession();
        },
        this);
    return 0;
}

void RiZevadoRED::onConnectionUp()
{
    // An interactive sign-in authenticates its own channel; restores and
    // reconnects present the kept token.
    if (m_sessionState != 0 && !m_signingIn)
        resume();
}

// Signs a reopened channel in with the kept token, then refreshes the profile, the web token and
// the list. Nothing is announced until the list is there.
void RiZevadoRED::resume()
{
    QJsonObject args;
    args.insert(QLatin1String("user_id"), m_userId);
    args.insert(QLatin1String("token"), m_token);
    args.insert(QLatin1String("app"), m_appName);
    // Back after a lost connection: what was pushed meanwhile (or into the
    // connection as it broke) follows the answer. A session restored at start
    // takes up from now.
    const bool catchUp = m_pushSeq > 0 && m_conversations->isLoaded();
    if (catchUp)
        args.insert(QLatin1String("push_after"), double(m_pushSeq));
    m_connection->request(
        QStringLiteral("session.resume"), args, [this, catchUp](const SdkReply& reply) {
            // The session may have ended while the answer was on its way; it must not come back to
            // life through it.
            if (m_sessionState == 0)
                return;
            // Only these two codes mean that the token itself is no good. Any other failure keeps
            // the token for another try.
            if (reply.code == SdkError::kUnauthorized || reply.code == SdkError::kForbidden) {
                SdkLog::write(QStringLiteral("the kept session was refused"));
                endSession();
                return;
            }
            if (!reply.ok()) {
                // Lost again, or a passing fault: the back-off tries once more.
                if (reply.code != SdkError::kNotConnected) {
                    m_connection->close();
                    m_connection->setAutoReconnect(true);
                    // open() returns at once when the channel is up or already opening, so this
                    // timer and a retry scheduled by the connection cannot open it twice.
                    QTimer::singleShot(m_connection->nextRetryDelayMs(), m_connection, &SdkConnection::open);
                }
                return;
            }
            setProfile(reply.result.value(QLatin1String("user")).toObject());
            // The service may have started again meanwhile, without the tokens it gave.
            renewWebToken();
            // Pushes can arrive before this answer: with 12 already seen and 10 in the answer, 12
            // stays. When catching up the number is not taken at all: after 41, an answer of 45
            // would make onPush() drop the missed 42 to 45.
            if (!catchUp)
                m_pushSeq = std::max(m_pushSeq, qint64(reply.result.value(QLatin1String("push_seq")).toDouble()));
            if (!m_conversations->isLoaded())
                m_heldPushes.clear();
            m_conversations->load([this](qint32 code) {
                if (m_sessionState == 0)
                    return;
                if (code != 0) {
                    // Without its list the session is not back: a restored session
                    // stays in state 1, a reconnected one stays disconnected with the
                    // list it had, which is not current; both try again.
                    SdkLog::write(QStringLiteral("the session is not back without its list; trying again"));
                    if (code != SdkError::kNotConnected) {
                        m_connection->close();
                        m_connection->setAutoReconnect(true);
                        QTimer::singleShot(m_connection->nextRetryDelayMs(), m_connection, &SdkConnection::open);
                    }
                    return;
                }
                // Posted after each resume, whereas state 2 is posted only when a restored session
                // first gets there. A reconnect in state 2 therefore gives onConnected alone.
                postToDelegate([](QoBinderApp* d) { d->onConnected(); });
                if (m_sessionState != 2) {
                    m_sessionState = 2;
                    postState(2);
                }
                deliverHeldPushes();
                emit channelResumed();
            });
        },
        this);
}

void RiZevadoRED::onConnectionLost()
{
    // In state 1 the delegate has not yet heard onConnected for the restored session, so there is
    // nothing to take back.
    if (m_sessionState == 2 && !m_loggingOut)
        postToDelegate([](QoBinderApp* d) { d->onDisconnected(); });
}

// Also runs with the state already 0, and then only tidies up. The device proof stays, because the
// next password sign-in to that account can present it.
void RiZevadoRED::endSession()
{
    CachedSession::remove(m_dataFolder);
    m_connection->setAutoReconnect(false);
    m_connection->close();
    // Clearing the token also disarms a web.token request still under way, as its answer compares
    // the token it was asked with.
    m_token.clear();
    m_webTokenTimer->stop();
    // Read before the token is cleared. The signal goes out at the end, when the state is 0 and
    // webSessionCookie() gives a null cookie.
    const bool hadWebToken = !m_webToken.isEmpty();
    m_webToken.clear();
    m_pushSeq = 0;
    m_profile = {};
    m_conversations->clear();
    if (m_sessionState != 0) {
        m_sessionState = 0;
        postState(0);
        emit sessionEnded();
    }
    if (hadWebToken)
        emit webSessionChanged();
}

void RiZevadoRED::renewWebToken()
{
    if (m_cleanedUp || m_sessionState == 0)
        return;
    // Starting a running timer restarts its interval, so the next renewal comes 30 minutes after
    // this request, whatever else caused it.
    m_webTokenTimer->start();
    // Tells sessions apart: if the user signs out and another signs in before the answer, the
    // tokens differ and the old session's web token is dropped.
    const QString forToken = m_token;
    m_connection->request(
        QStringLiteral("web.token"), {}, [this, forToken](const SdkReply& reply) {
            const QString token = reply.result.value(QLatin1String("token")).toString();
            // A failure keeps the token there is; the timer or the next reconnect asks again.
            if (!reply.ok() || token.isEmpty() || m_sessionState == 0 || m_token != forToken)
                return;
            m_webToken = token;
            emit webSessionChanged();
        },
        this);
}

void RiZevadoRED::onPush(const QJsonObject& event)
{
    const QJsonValue payload = event.value(QLatin1String("payload"));
    if (!payload.isObject()) {
        SdkConnection::logDropped(QStringLiteral("push without a payload object"));
        return;
    }
    if (m_sessionState == 0)
        return;
    // A missing number reads as 0, and such pushes pass without the repeat check. After 7, another
    // 7 is dropped, while 9 passes and becomes the last one seen.
    const qint64 seq = qint64(event.value(QLatin1String("seq")).toDouble());
    if (seq > 0) {
        // Once only, whether it came live or again after a reconnect.
        if (seq <= m_pushSeq)
            return;
        m_pushSeq = seq;
    }
    const QString json = QString::fromUtf8(QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact));
    // Before the list is here a push would point at binders the application
    // cannot find yet: it waits for the list.
    if (!m_conversations->isLoaded()) {
        // With 10000 waiting, the next push drops the oldest, so memory stays bounded and the
        // newest are kept.
        if (m_heldPushes.size() >= kMaxHeldPushes) {
            SdkConnection::logDropped(QStringLiteral("push while the list loads, past the held ones"));
            m_heldPushes.removeFirst();
        }
        m_heldPushes.append(json);
        return;
    }
    postToDelegate([json](QoBinderApp* d) { d->onNotification(json); });
}

void RiZevadoRED::deliverHeldPushes()
{
    // The list is emptied before the walk, so each held push is posted once and the next load
    // starts with none.
    for (const QString& json : std::exchange(m_heldPushes, {}))
        postToDelegate([json](QoBinderApp* d) { d->onNotification(json); });
}

void RiZevadoRED::onUserUpdated(const QJsonObject& event)
{
    const QJsonObject user = event.value(QLatin1String("user")).toObject();
    // Only the signed-in user's own profile is kept here; updates about other users are ignored.
    if (m_sessionState == 0 || user.value(QLatin1String("id")).toString() != m_userId)
        return;
    setProfile(user);
    emit profileChanged();
}

void RiZevadoRED::setProfile(const QJsonObject& profile)
{
    m_profile = profile;
    // A local path may come only from the picture cache, so one sent by the service is removed
    // before it could be opened.
    m_profile.remove(QLatin1String("picture_path"));
    const QString remote = m_profile.value(QLatin1String("picture_url")).toString();
    if (remote.isEmpty())
        return;
    // Empty while the picture is not in the cache yet; onPictureReady() then adds the path later.
    const QString path = m_pictures->localPath(remote);
    if (!path.isEmpty())
        m_profile.insert(QLatin1String("picture_path"), path);
}

QJsonObject RiZevadoRED::ownPicturesOnly(const QJsonObject& json) const
{
    return SdkPictureFilter(m_pictures->folder()).filtered(json);
}

void RiZevadoRED::onPictureReady(const QString& remote, const QString& localPath)
{
    // The user may have changed the picture during the download. If A arrives when the profile
    // already names B, A's file must not be shown for it.
    if (m_cleanedUp || m_sessionState == 0 || m_profile.value(QLatin1String("picture_url")).toString() != remote)
        return;
    m_profile.insert(QLatin1String("picture_path"), localPath);
    emit profileChanged();
}

void RiZevadoRED::postToDelegate(std::function<void(QoBinderApp*)> call)
{
    // The delegate is checked when the call is delivered, not when it is posted, as it may be
    // destroyed in between.
    m_queue->post(this, [this, call] {
        if (delegateAlive())
            call(m_delegate);
    });
}

void RiZevadoRED::postState(qint32 state)
{
    // Compared on delivery, so two posts of 2 in a row tell the delegate once, while 2 followed by
    // 0 tells it both.
    m_queue->post(this, [this, state] {
        // userState() moves with the callback, so the delegate reads what it is told.
        if (m_state == state)
            return;
        m_state = state;
        if (delegateAlive())
            m_delegate->onUserStateChanged(state);
    });
}

bool RiZevadoRED::delegateAlive() const
{
    if (m_cleanedUp || !m_delegate)
        return false;
    // A QObject delegate counts as alive until it is destroyed. Any other cannot be watched, so it
    // has to outlive the session or its cleanup().
    return !m_delegateIsQObject || !m_delegateObject.isNull();
}

QString RiZevadoRED::signInMessage(const SdkReply& reply)
{
    // The application uses the text as a string-table key: only fixed texts pass.
    if (reply.code == SdkError::kForbidden && reply.message == SdkError::disabledAccountMessage())
        return reply.message;
    // A code without a fixed text gives an empty string here and falls back to the service-error
    // text, so the application still gets a key it knows.
    const QString fixed = SdkError::messageForCode(reply.code);
    return fixed.isEmpty() ? SdkError::messageForCode(SdkError::kServiceError) : fixed;
}
