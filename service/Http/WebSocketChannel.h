/*
 * Carries a client's messages over a QWebSocket as UTF-8 text, passing on each binary message as
 * an empty one.
 */
#pragma once
#include "service/Wire/ClientChannel.h"

class QWebSocket;

class WebSocketChannel : public ClientChannel {
    Q_OBJECT
public:
    // Takes ownership of the socket.
    explicit WebSocketChannel(QWebSocket* socket, QObject* parent = nullptr);
    ~WebSocketChannel() override;

    void send(const QByteArray& text) override;
    void close() override;

private:
    QWebSocket* m_socket;
};
