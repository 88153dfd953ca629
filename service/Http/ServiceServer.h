#pragma once
// Puts a ServiceCore on one loopback TCP port: its modules' HTTP routes, and
// WebSocket upgrades at /ws (clients) and /control (the test driver, when switched on).
#include <QObject>
#include <QTcpServer>
#include <QWebSocketServer>

class HttpRoutes;
class ServiceCore;
struct HttpRequestHead;

class ServiceServer : public QObject {
    Q_OBJECT
public:
    ServiceServer(ServiceCore& core, const HttpRoutes& routes, QObject* parent = nullptr);

    // Port 0 picks a free one. Loopback only, always.
    bool listen(quint16 port, QString* error = nullptr);
    quint16 port() const { return m_tcp.serverPort(); }
    // How long a request head may take to arrive whole (for tests; 10 s).
    void setHeadTimeoutMs(int ms) { m_headTimeoutMs = ms; }

private:
    void onNewTcpConnection();
    void onNewWebSocket();
    bool upgrade(QTcpSocket* socket, const HttpRequestHead& head);

    ServiceCore& m_core;
    const HttpRoutes& m_routes;
    QTcpServer m_tcp;
    QWebSocketServer m_ws;
    int m_headTimeoutMs = 10000;
};
