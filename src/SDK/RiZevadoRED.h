#pragma once
// The SDK session: one instance, made at start-up. It owns the connection to the
// service, the signed-in user and the ordering of every callback.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class DeliveryQueue;
class PictureCache;
class QNetworkCookie;
class QNetworkAccessManager;
class QTimer;
class QoBinderApp;
class SdkConnection;
class SdkConversationStore;
class SdkTransport;
class UserModelBase;
struct SdkReply;

class RiZevadoRED : public QObject {
    Q_OBJECT
public:
    RiZevadoRED(const QString& appName, const QString& dataFolder, QoBinderApp* delegate);
    ~RiZevadoRED() override;

    static RiZevadoRED* sharedInstance();

    qint32 userState() const { return m_state; }
    QString getResourceTempFolder() const;
    QString currentUserID() const;
    // `told` (optional) hears, once the service has answered, whether it took
    // the report; not at all when the report is refused before it is sent.
    qint32 uploadCrashReportWithPath(const QString& path, std::function<void(bool taken)> told = {});
    void cleanup();
    // The cookie that signs the service's own web pages in to this same session
    // (ours): meant for serviceBaseURL() only, HttpOnly, without an expiry (never
    // kept past the run). Its value is a token of the service's for the web
    // client's pages alone, short-lived and renewed while signed in, never the
    // session's own: a cookie reaches every port of its host. Never log it. A
    // null cookie unless signed in and given one; webSessionChanged() tells
    // when it changes.
    QNetworkCookie webSessionCookie() const;

    // ---- Used by the models (not by the application). ----
    using Transport = std::function<SdkTransport*()>;
    // Tests replace the WebSocket transport before constructing the session.
    static void setTransportFactory(Transport factory);

    bool isCleanedUp() const { return m_cleanedUp; }
    QString appName() const { return m_appName; }
    QString dataFolder() const { return m_dataFolder; }
    QString serviceBaseURL() const { return m_baseURL; }
    SdkConnection* connection() const { return m_connection; }
    DeliveryQueue* deliveryQueue() const { return m_queue; }
    QNetworkAccessManager* network() const { return m_network; }
    // Pictures fetched into <dataFolder>/cache/.
    PictureCache* pictureCache() const { return m_pictures; }
    // What the service sent, without the pictures that are not files of that
    // cache: the application must open only what the SDK itself downloaded.
    QJsonObject ownPicturesOnly(const QJsonObject& json) const;
    // The user's conversations, contacts and teams (one object per id).
    SdkConversationStore* conversations() const { return m_conversations; }
    // The signed-in user's profile as the service gave it.
    const QJsonObject& profile() const { return m_profile; }

    void registerModel(UserModelBase* model);
    template <class Model>
    QList<Model*> liveModels() const
    {
        QList<Model*> out;
        for (const QPointer<UserModelBase>& m : m_models)
            if (auto* typed = qobject_cast<Model*>(m.data()); typed && typed->canDeliver())
                out.append(typed);
        return out;
    }

    // An interactive sign-in through `op`. Exactly one of the two runs later
    // (through the model's delivery); success is followed by onConnected and state 2.
    using Failure = std::function<void(qint32 code, const QString& message)>;
    qint32 signIn(const QString& op, const QJsonObject& args, UserModelBase* model,
                  std::function<void()> success, Failure failure);
    // The proof the service gave this device at the last sign-in here, for
    // the next password sign-in to that account (empty when none); the
    // caller keeps it with its secrets. Never written to the data folder.
    QString deviceProof() const { return m_deviceProof; }
    // Success is followed by state 0, never by onDisconnected.
    qint32 logout(UserModelBase* model, std::function<void()> success, Failure failure);

signals:
    // The signed-in user's profile changed; profile models pass it on as userUpdated.
    void profileChanged();
    // A restored or reconnected channel is signed in again (not after an interactive sign-in).
    void channelResumed();
    // The user is signed out: logout, revocation or a refused kept session.
    void sessionEnded();
    // webSessionCookie() holds another token (a new one while signed in).
    void webSessionChanged();

private:
    void onConnectionUp();
    void onConnectionLost();
    void resume();
    void endSession();
    // Asks the service for a new token for the web windows.
    void renewWebToken();
    void onPush(const QJsonObject& event);
    // The service holds the sign-in under way back: past a bound it fails now.
    void onSignInSlowed(const QJsonObject& event);
    // The pushes that came while the list loaded, after the state that shows it.
    void deliverHeldPushes();
    void onUserUpdated(const QJsonObject& event);
    // Keeps the profile, with the cached picture's path once it is there.
    void setProfile(const QJsonObject& profile);
    void onPictureReady(const QString& remote, const QString& localPath);
    void postToDelegate(std::function<void(QoBinderApp*)> call);
    void postState(qint32 state);
    bool delegateAlive() const;
    static QString signInMessage(const SdkReply& reply);

    QString m_appName;
    QString m_dataFolder;
    QString m_baseURL;
    QoBinderApp* m_delegate;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsQObject = false;

    SdkConnection* m_connection = nullptr;
    DeliveryQueue* m_queue = nullptr;
    SdkConversationStore* m_conversations = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    PictureCache* m_pictures = nullptr;
    QList<QPointer<UserModelBase>> m_models;

    // What userState() answers: it moves when the delegate is told.
    qint32 m_state = 0;
    // Where the session is, ahead of the queued callbacks.
    qint32 m_sessionState = 0;
    QString m_userId;
    QString m_token;
    // The web windows' token (webSessionCookie), renewed on a timer.
    QString m_webToken;
    QTimer* m_webTokenTimer = nullptr;
    QJsonObject m_profile;
    bool m_signingIn = false;
    // Counts interactive sign-ins: an answer to one given up on is dropped.
    qint64 m_signInAttempt = 0;
    // Fails the sign-in under way as slowed.
    std::function<void()> m_slowedSignIn;
    QString m_deviceProof;
    bool m_loggingOut = false;
    bool m_cleanedUp = false;
    // Pushes that came before the list; the oldest go past this many.
    static constexpr qsizetype kMaxHeldPushes = 10000;
    QStringList m_heldPushes;
    // The number of the last push the service numbered for this session that
    // came here; a reconnect asks for those after it. 0: none known.
    qint64 m_pushSeq = 0;
};
