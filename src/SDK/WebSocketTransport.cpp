#include "SDK/WebSocketTransport.h"

#include "SDK/SdkConnection.h"

namespace {
// Above this the socket itself gives up; below it, SdkConnection drops oversized
// messages one by one and the connection stays up.
constexpr qint64 kHardMessageLimit = 64 * 1024 * 1024;
}

WebSocketTransport::WebSocketTransport(const QUrl& url, QObject* parent)
    : SdkTransport(parent)
    , m_url(url)
{
    m_socket.setMaxAllowedIncomingMessageSize(kHardMessageLimit);
    connect(&m_socket, &QWebSocket::connected, this, &SdkTransport::opened);
    // A refused attempt never emits disconnected(), so watch the state instead.
    connect(&m_socket, &QWebSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            onDisconnected();
    });
    connect(&m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString& text) { emit messageReceived(text.toUtf8()); });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this,
            [](const QByteArray&) { SdkConnection::logDropped(QStringLiteral("binary message")); });
}

WebSocketTransport::~WebSocketTransport()
{
    m_closing = true;
    m_socket.abort();
}

void WebSocketTransport::open()
{
    m_closing = true;
    m_socket.abort();
    m_closing = false;
    m_active = true;
    m_socket.open(m_url);
}

void WebSocketTransport::close()
{
    m_closing = true;
    m_socket.abort();
}

bool WebSocketTransport::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

void WebSocketTransport::send(const QByteArray& text)
{
    if (isOpen())
        m_socket.sendTextMessage(QString::fromUtf8(text));
}

void WebSocketTransport::onDisconnected()
{
    if (m_closing || !m_active)
        return;
    m_active = false;
    emit closed();
}
