#pragma once
#include "SDK/SdkTransport.h"

#include <QUrl>
#include <QWebSocket>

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
    void onDisconnected();

    QUrl m_url;
    QWebSocket m_socket;
    bool m_closing = false;
    bool m_active = false;
};
