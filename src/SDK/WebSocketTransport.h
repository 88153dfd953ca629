#pragma once
#include "SDK/SdkTransport.h"

#include <QUrl>

#include <memory>

class PlainWebSocket;
class QWebSocket;

// The service's socket: ws:// addresses over PlainWebSocket, wss:// ones over
// QWebSocket, made with the first connection so that a run against a ws://
// address never sets up TLS.
class WebSocketTransport : public SdkTransport {
    Q_OBJECT
public:
    explicit WebSocketTransport(const QUrl& url, QObject* parent = nullptr);
    ~WebSocketTransport() override;

    void open() override;
    void close() override;
    bool isOpen() const override;
    void send(const QByteArray& text) override;

private:
    void makeSocket();
    void onDisconnected();

    QUrl m_url;
    std::unique_ptr<PlainWebSocket> m_plain;
    std::unique_ptr<QWebSocket> m_secure;
    bool m_closing = false;
    bool m_active = false;
};
