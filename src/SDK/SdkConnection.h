#pragma once
// The request/answer/event channel to the service over one SdkTransport.
// Models reach the service only through request() and subscribe(), so a new
// model needs nothing here.
#include "SDK/SdkReply.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class SdkTransport;

class SdkConnection : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const SdkReply&)>;
    using EventHandler = std::function<void(const QJsonObject& event)>;
    using IncomingFilter = std::function<QJsonObject(const QJsonObject&)>;

    // Incoming messages above this are dropped one by one; the channel stays up.
    static constexpr qsizetype kMaxMessageSize = 4 * 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 30000;

    // Takes ownership of the transport.
    explicit SdkConnection(SdkTransport* transport, QObject* parent = nullptr);
    ~SdkConnection() override;

    // Starts connecting unless open or already connecting.
    void open();
    // Hangs up without disconnected(); pending requests fail with -1.
    void close();
    bool isOpen() const;
    bool isConnecting() const { return m_connecting; }

    // The delays a retry waits: the first, doubled at each further try up to the last.
    static constexpr int kFirstRetryMs = 250;
    static constexpr int kLastRetryMs = 4000;
    static int nextRetryDelay(int delayMs) { return delayMs * 2 < kLastRetryMs ? delayMs * 2 : kLastRetryMs; }

    // When on, a failed attempt or a lost channel is retried with growing delays.
    void setAutoReconnect(bool on);
    int nextRetryDelayMs() const { return m_retryDelayMs; }

    // Sends now when open, or when the attempt under way succeeds; else the
    // callback gets -1 on a later turn. Callbacks never run inside this call and
    // are dropped once `context` (when given) is gone. Returns the request id.
    qint64 request(const QString& op, const QJsonObject& args, Callback callback,
                   QObject* context = nullptr, int timeoutMs = kDefaultTimeoutMs);

    // Every event named `event` goes to the handler while `context` lives.
    void subscribe(const QString& event, QObject* context, EventHandler handler);

    // Every answer's result and every event passes this before anyone reads it.
    void setIncomingFilter(IncomingFilter filter) { m_incomingFilter = std::move(filter); }

    static void logDropped(const QString& reason, qsizetype size = -1);

signals:
    void connected();
    // An open channel was lost (never after close()).
    void disconnected();
    // An attempt to connect failed.
    void connectFailed();

private:
    struct Pending {
        QByteArray text;
        Callback callback;
        QPointer<QObject> context;
        bool hasContext = false;
        bool sent = false;
        std::shared_ptr<QTimer> timer;
    };
    struct Subscription {
        QString event;
        QPointer<QObject> context;
        EventHandler handler;
    };

    void onOpened();
    void onClosed();
    void onMessage(const QByteArray& text);
    void finish(qint64 id, const SdkReply& reply);
    void failAll(qint32 code);
    void scheduleRetry();

    SdkTransport* m_transport;
    QHash<qint64, Pending> m_pending;
    QList<Subscription> m_subscriptions;
    IncomingFilter m_incomingFilter;
    QTimer m_retryTimer;
    qint64 m_nextId = 1;
    int m_retryDelayMs;
    bool m_autoReconnect = false;
    bool m_connecting = false;
};
