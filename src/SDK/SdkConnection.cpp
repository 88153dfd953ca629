/*
 * Pairs requests with answers by number over one transport, passes events to their subscribers and
 * reopens a lost channel on a timer. A request is sent at once on an open channel, kept for
 * onOpened() while the channel is opening, and failed on a later turn otherwise. Answers,
 * time-outs and lost channels all end in finish(), which runs a callback at most once.
 */
#include "SDK/SdkConnection.h"

#include "SDK/SdkError.h"
#include "SDK/SdkLog.h"
#include "SDK/SdkMessage.h"
#include "SDK/SdkTransport.h"

SdkConnection::SdkConnection(SdkTransport* transport, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_retryDelayMs(kFirstRetryMs)
{
    m_transport->setParent(this);
    connect(m_transport, &SdkTransport::opened, this, &SdkConnection::onOpened);
    connect(m_transport, &SdkTransport::closed, this, &SdkConnection::onClosed);
    connect(m_transport, &SdkTransport::messageReceived, this, &SdkConnection::onMessage);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &SdkConnection::open);
}

SdkConnection::~SdkConnection()
{
    m_transport->close();
}

void SdkConnection::open()
{
    // An explicit open takes the place of a waiting retry, which would otherwise fire later for
    // nothing.
    m_retryTimer.stop();
    if (m_connecting || m_transport->isOpen())
        return;
    m_connecting = true;
    m_transport->open();
}

void SdkConnection::close()
{
    // Stops a waiting retry but leaves the auto-reconnect setting alone; a caller that wants to
    // stay closed switches that off first.
    m_retryTimer.stop();
    m_connecting = false;
    m_transport->close();
    failAll(SdkError::kNotConnected);
}

bool SdkConnection::isOpen() const
{
    return m_transport->isOpen();
}

void SdkConnection::setAutoReconnect(bool on)
{
    m_autoReconnect = on;
    if (!on)
        m_retryTimer.stop();
}

qint64 SdkConnection::request(const QString& op, const QJsonObject& args, Callback callback,
                              QObject* context, int timeoutMs)
{
    const qint64 id = m_nextId++;
    Pending p;
    p.text = SdkMessage::request(id, op, args);
    p.callback = std::move(callback);
    p.context = context;
    p.hasContext = context != nullptr;
    p.timer = std::make_shared<QTimer>();
    p.timer->setSingleShot(true);
    connect(p.timer.get(), &QTimer::timeout, this, [this, id] {
        finish(id, SdkReply::failure(SdkError::kNotConnected, SdkError::messageForCode(SdkError::kNotConnected)));
    });
    if (m_transport->isOpen()) {
        p.sent = true;
        m_transport->send(p.text);
    } else if (!m_connecting) {
        // Not even trying: fail on a later turn, never inside the call.
        p.timer->start(0);
        m_pending.insert(id, std::move(p));
        return id;
    }
    // The time runs from the request, not from the sending, so waiting for the channel to open
    // counts too. A time-out is reported as kNotConnected.
    p.timer->start(timeoutMs);
    m_pending.insert(id, std::move(p));
    return id;
}

void SdkConnection::subscribe(const QString& event, QObject* context, EventHandler handler)
{
    m_subscriptions.append({event, context, std::move(handler)});
}

void SdkConnection::logDropped(const QString& reason, qsizetype size)
{
    SdkLog::write(size >= 0 ? QStringLiteral("dropped a message from the service (%1, %2 bytes)").arg(reason).arg(size)
                            : QStringLiteral("dropped a message from the service (%1)").arg(reason));
}

void SdkConnection::onOpened()
{
    m_connecting = false;
    m_retryDelayMs = kFirstRetryMs;
    // Kept requests go out before connected() is emitted, so a waiting sign-in precedes whatever
    // the listeners ask for.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (!it->sent) {
            it->sent = true;
            m_transport->send(it->text);
        }
    }
    emit connected();
}

void SdkConnection::onClosed()
{
    // Read before it is reset, to tell an attempt that never got through from the loss of a
    // working channel.
    const bool wasConnecting = m_connecting;
    m_connecting = false;
    failAll(SdkError::kNotConnected);
    if (m_autoReconnect)
        scheduleRetry();
    if (wasConnecting)
        emit connectFailed();
    else
        emit disconnected();
}

void SdkConnection::onMessage(const QByteArray& text)
{
    QString whyNot;
    std::optional<SdkMessage> message = SdkMessage::parse(text, kMaxMessageSize, &whyNot);
    if (!message) {
        logDropped(whyNot, text.size());
        return;
    }
    // Both parts are filtered before the split below, so neither callbacks nor event handlers see
    // unfiltered content.
    if (m_incomingFilter) {
        message->result = m_incomingFilter(message->result);
        message->body = m_incomingFilter(message->body);
    }
    if (message->kind == SdkMessage::Kind::Answer) {
        // An answer that comes after its time-out finds no entry any more and is only logged.
        if (!m_pending.contains(message->re)) {
            logDropped(QStringLiteral("answer to no pending request"));
            return;
        }
        finish(message->re, {message->code, message->message, message->result});
        return;
    }
    // Handlers may subscribe or drop models while we walk, so walk a copy.
    m_subscriptions.removeIf([](const Subscription& s) { return s.context.isNull(); });
    const QList<Subscription> subscriptions = m_subscriptions;
    for (const Subscription& s : subscriptions) {
        if (s.event == message->event && s.context)
            s.handler(message->body);
    }
}

void SdkConnection::finish(qint64 id, const SdkReply& reply)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Pending p = std::move(*it);
    // Removed before the callback runs, as that may make new requests or close the channel and so
    // change the map.
    m_pending.erase(it);
    p.timer->stop();
    // A request made with a context is dropped silently once that object is gone; one made without
    // a context still gets its answer.
    if (p.hasContext && !p.context)
        return;
    if (p.callback)
        p.callback(reply);
}

void SdkConnection::failAll(qint32 code)
{
    const QList<qint64> ids = m_pending.keys();
    for (qint64 id : ids) {
        // A failure found while we are inside a call still reaches the caller later.
        auto it = m_pending.find(id);
        if (it == m_pending.end())
            continue;
        // Keeps onOpened() from sending a request that is already failing, should the channel
        // reopen before the timer fires.
        it->sent = true;
        // Drops the time-out's own handler, so the timer now reports only the given code.
        it->timer->disconnect();
        connect(it->timer.get(), &QTimer::timeout, this,
                [this, id, code] { finish(id, SdkReply::failure(code, SdkError::messageForCode(code))); });
        it->timer->start(0);
    }
}

void SdkConnection::scheduleRetry()
{
    // Waits the current delay and then moves it on for the next failure; a successful open sets it
    // back to the first.
    m_retryTimer.start(m_retryDelayMs);
    m_retryDelayMs = nextRetryDelay(m_retryDelayMs);
}
