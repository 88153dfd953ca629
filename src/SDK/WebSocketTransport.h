#pragma once
#include "SDK/SdkTransport.h"

#include <QTimer>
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

    // A connection quiet for `quietMs` is asked to answer; one that has not
    // within `answerMs` is lost, and closed() says so. A channel can die
    // without the socket hearing of it.
    void setKeepAlive(int quietMs, int answerMs);
    // An attempt not open within `ms` (connected and its handshake answered)
    // is given up, and closed() says so.
    void setHandshakeLimit(int ms) { m_handshake.setInterval(ms); }

private:
    void makeSocket();
    void onDisconnected();
    void heardFrom();
    void onQuiet();
    void onNoAnswer();
    void onHandshakeTooLong();
    // Drops the socket silently and reports the loss once.
    void giveUp();

    QUrl m_url;
    std::unique_ptr<PlainWebSocket> m_plain;
    std::unique_ptr<QWebSocket> m_secure;
    bool m_closing = false;
    bool m_active = false;
    QTimer m_quiet;
    QTimer m_answer;
    QTimer m_handshake;
};
