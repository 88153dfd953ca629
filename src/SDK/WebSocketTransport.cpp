/*
 * Carries text messages over one web socket: QWebSocket for wss, PlainWebSocket for any other
 * scheme. Single-shot timers watch it: one bounds the handshake; once open, a quiet spell triggers
 * a ping, and a missing answer ends in giveUp(). Anything heard from the service stops the
 * handshake and answer timers and restarts the quiet one. m_active and m_closing together make a
 * loss emit closed() once per open(), while a close() by the caller emits nothing.
 */
#include "SDK/WebSocketTransport.h"

#include "SDK/PlainWebSocket.h"
#include "SDK/SdkConnection.h"
#include "SDK/SdkLog.h"

#include <QWebSocket>

namespace {
// Above this the socket itself gives up; below it, SdkConnection drops oversized
// messages one by one and the connection stays up.
constexpr qint64 kHardMessageLimit = 64 * 1024 * 1024;
// With the answer limit below, a dead channel is given up about 35 s after the last sign of life:
// 20 s of quiet, then 15 s for the ping.
constexpr int kQuietMs = 20000;
constexpr int kAnswerMs = 15000;
// A service on this computer answers at once; one that takes longer to connect
// and upgrade is not coming, or is feeding its answer a byte at a time.
constexpr int kHandshakeMs = 10000;
}

WebSocketTransport::WebSocketTransport(const QUrl& url, QObject* parent)
    : SdkTransport(parent)
    , m_url(url)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    m_answer.setSingleShot(true);
    m_answer.setInterval(kAnswerMs);
    connect(&m_quiet, &QTimer::timeout, this, &WebSocketTransport::onQuiet);
    connect(&m_answer, &QTimer::timeout, this, &WebSocketTransport::onNoAnswer);
    m_handshake.setSingleShot(true);
    m_handshake.setInterval(kHandshakeMs);
    connect(&m_handshake, &QTimer::timeout, this, &WebSocketTransport::onHandshakeTooLong);
    // Whatever comes from the service shows that the channel lives.
    connect(this, &SdkTransport::opened, this, &WebSocketTransport::heardFrom);
    connect(this, &SdkTransport::messageReceived, this, &WebSocketTransport::heardFrom);
}

void WebSocketTransport::setKeepAlive(int quietMs, int answerMs)
{
    // Only the quiet and answer limits change; the handshake limit stays fixed.
    m_quiet.setInterval(quietMs);
    m_answer.setInterval(answerMs);
}

void WebSocketTransport::heardFrom()
{
    m_handshake.stop();
    m_answer.stop();
    // Starting a running timer begins its interval anew, so the ping is sent only after an
    // unbroken quiet spell.
    if (isOpen())
        m_quiet.start();
}

void WebSocketTransport::onQuiet()
{
    if (!isOpen())
        return;
    if (m_plain)
        m_plain->ping();
    else
        m_secure->ping();
    // Stopped by the pong or by any message that arrives first.
    m_answer.start();
}

void WebSocketTransport::onHandshakeTooLong()
{
    if (!m_active || isOpen())
        return;
    SdkLog::write(QStringLiteral("the service did not open the connection in time: the attempt is given up"));
    giveUp();
}

void WebSocketTransport::onNoAnswer()
{
    if (!m_active)
        return;
    SdkLog::write(QStringLiteral("the service stopped answering: the connection is given up"));
    giveUp();
}

void WebSocketTransport::giveUp()
{
    // Dropped here, silently, and reported as a loss once.
    m_handshake.stop();
    m_quiet.stop();
    m_answer.stop();
    // abort() may signal the disconnection during the call; the flag makes onDisconnected() ignore
    // it, so closed() is emitted only below.
    m_closing = true;
    if (m_plain)
        m_plain->abort();
    if (m_secure)
        m_secure->abort();
    m_closing = false;
    // Cleared before the signal, so a slot that calls open() from closed() keeps the new attempt
    // marked active.
    m_active = false;
    emit closed();
}

WebSocketTransport::~WebSocketTransport()
{
    close();
}

void WebSocketTransport::makeSocket()
{
    // The socket is made at the first open() and reused by later ones.
    if (m_plain || m_secure)
        return;
    if (m_url.scheme() != QLatin1String("wss")) {
        m_plain = std::make_unique<PlainWebSocket>();
        m_plain->setMaxAllowedIncomingMessageSize(kHardMessageLimit);
        connect(m_plain.get(), &PlainWebSocket::connected, this, &SdkTransport::opened);
        connect(m_plain.get(), &PlainWebSocket::disconnected, this, &WebSocketTransport::onDisconnected);
        connect(m_plain.get(), &PlainWebSocket::textMessageReceived, this, &SdkTransport::messageReceived);
        connect(m_plain.get(), &PlainWebSocket::binaryMessageReceived, this, [this](const QByteArray&) {
            // A binary message is discarded, yet it still proves that the channel lives.
            heardFrom();
            SdkConnection::logDropped(QStringLiteral("binary message"));
        });
        connect(m_plain.get(), &PlainWebSocket::pong, this, &WebSocketTransport::heardFrom);
        return;
    }
    m_secure = std::make_unique<QWebSocket>();
    m_secure->setMaxAllowedIncomingMessageSize(kHardMessageLimit);
    connect(m_secure.get(), &QWebSocket::connected, this, &SdkTransport::opened);
    // A refused attempt never emits disconnected(), so watch the state instead.
    connect(m_secure.get(), &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    connect(m_secure.get(), &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { emit messageReceived(text.toUtf8()); });
    connect(m_secure.get(), &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) {
        heardFrom();
        SdkConnection::logDropped(QStringLiteral("binary message"));
    });
    connect(m_secure.get(), &QWebSocket::pong, this, &WebSocketTransport::heardFrom);
}

void WebSocketTransport::open()
{
    makeSocket();
    // Ends any earlier connection silently, and must come before the flags are reset, or that old
    // connection's end would be reported as a loss of the new one.
    close();
    m_closing = false;
    m_active = true;
    // Started before the socket opens, so an attempt that fails at once finds the timer running
    // and stops it.
    m_handshake.start();
    if (m_plain)
        m_plain->open(m_url);
    else
        m_secure->open(m_url);
}

void WebSocketTransport::close()
{
    m_handshake.stop();
    m_quiet.stop();
    m_answer.stop();
    // Stays set until the next open(), so late signals from the aborted socket are ignored.
    m_closing = true;
    if (m_plain)
        m_plain->abort();
    if (m_secure)
        m_secure->abort();
}

bool WebSocketTransport::isOpen() const
{
    if (m_plain)
        return m_plain->isConnected();
    // Before the first open() there is no socket, and the answer is false.
    return m_secure && m_secure->state() == QAbstractSocket::ConnectedState;
}

void WebSocketTransport::send(const QByteArray& text)
{
    // Text sent while not open is dropped without notice, not kept for later.
    if (!isOpen())
        return;
    if (m_plain)
        m_plain->sendTextMessage(text);
    else
        m_secure->sendTextMessage(QString::fromUtf8(text));
}

void WebSocketTransport::onDisconnected()
{
    // The first report clears m_active, so a repeated one for the same connection ends here.
    if (m_closing || !m_active)
        return;
    m_handshake.stop();
    m_quiet.stop();
    m_answer.stop();
    m_active = false;
    emit closed();
}
