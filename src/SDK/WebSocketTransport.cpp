#include "SDK/WebSocketTransport.h"

#include "SDK/PlainWebSocket.h"
#include "SDK/SdkConnection.h"

#include <QWebSocket>

namespace {
// Above this the socket itself gives up; below it, SdkConnection drops oversized
// messages one by one and the connection stays up.
constexpr qint64 kHardMessageLimit = 64 * 1024 * 1024;
}

WebSocketTransport::WebSocketTransport(const QUrl& url, QObject* parent)
    : SdkTransport(parent)
    , m_url(url)
{
}

WebSocketTransport::~WebSocketTransport()
{
    close();
}

void WebSocketTransport::makeSocket()
{
    if (m_plain || m_secure)
        return;
    if (m_url.scheme() != QLatin1String("wss")) {
        m_plain = std::make_unique<PlainWebSocket>();
        m_plain->setMaxAllowedIncomingMessageSize(kHardMessageLimit);
        connect(m_plain.get(), &PlainWebSocket::connected, this, &SdkTransport::opened);
        connect(m_plain.get(), &PlainWebSocket::disconnected, this, &WebSocketTransport::onDisconnected);
        connect(m_plain.get(), &PlainWebSocket::textMessageReceived, this, &SdkTransport::messageReceived);
        connect(m_plain.get(), &PlainWebSocket::binaryMessageReceived, this,
                [](const QByteArray&) { SdkConnection::logDropped(QStringLiteral("binary message")); });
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
    connect(m_secure.get(), &QWebSocket::binaryMessageReceived, this,
            [](const QByteArray&) { SdkConnection::logDropped(QStringLiteral("binary message")); });
}

void WebSocketTransport::open()
{
    makeSocket();
    close();
    m_closing = false;
    m_active = true;
    if (m_plain)
        m_plain->open(m_url);
    else
        m_secure->open(m_url);
}

void WebSocketTransport::close()
{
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
    return m_secure && m_secure->state() == QAbstractSocket::ConnectedState;
}

void WebSocketTransport::send(const QByteArray& text)
{
    if (!isOpen())
        return;
    if (m_plain)
        m_plain->sendTextMessage(text);
    else
        m_secure->sendTextMessage(QString::fromUtf8(text));
}

void WebSocketTransport::onDisconnected()
{
    if (m_closing || !m_active)
        return;
    m_active = false;
    emit closed();
}
