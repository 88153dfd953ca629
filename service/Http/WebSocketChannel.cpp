#include "service/Http/WebSocketChannel.h"

#include "service/Wire/WireMessage.h"

#include <QWebSocket>

namespace {
// The socket gives up above this; below it, oversized requests are dropped one by one.
constexpr qint64 kHardMessageLimit = 16 * 1024 * 1024;
// A client that stops reading is cut off rather than growing our buffers.
constexpr qint64 kMaxUnsentBytes = 64 * 1024 * 1024;
}

WebSocketChannel::WebSocketChannel(QWebSocket* socket, QObject* parent)
    : ClientChannel(parent)
    , m_socket(socket)
{
    m_socket->setParent(this);
    m_socket->setMaxAllowedIncomingMessageSize(kHardMessageLimit);
    connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) { emit received(text.toUtf8()); });
    connect(m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray&) { emit received(QByteArray()); });
    connect(m_socket, &QWebSocket::disconnected, this, &ClientChannel::closed);
}

WebSocketChannel::~WebSocketChannel()
{
    m_socket->disconnect(this);
    m_socket->abort();
}

void WebSocketChannel::send(const QByteArray& text)
{
    if (m_socket->bytesToWrite() > kMaxUnsentBytes) {
        m_socket->abort();
        return;
    }
    m_socket->sendTextMessage(QString::fromUtf8(text));
}

void WebSocketChannel::close()
{
    m_socket->abort();
}
