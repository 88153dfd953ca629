#pragma once
// One accepted TCP connection: reads a request head (without consuming it when
// it turns out to be a WebSocket upgrade), then streams the body to its route.
#include "service/Http/HttpRequestHead.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class HttpExchange;
class HttpRoute;
class QTcpSocket;
struct HttpResponse;

class HttpPeer : public QObject {
    Q_OBJECT
public:
    using RouteFinder = std::function<HttpRoute*(const HttpRequestHead&)>;
    // Returns true when it took the socket (an accepted upgrade).
    using Upgrade = std::function<bool(QTcpSocket*, const HttpRequestHead&)>;

    // A head must be whole this long after the connection opened, however
    // slowly its bytes keep coming.
    static constexpr int kHeadTimeoutMs = 10000;

    HttpPeer(QTcpSocket* socket, RouteFinder routes, Upgrade upgrade, QObject* parent = nullptr,
             int headTimeoutMs = kHeadTimeoutMs);
    ~HttpPeer() override;

private:
    void onReadyRead();
    void readHead();
    void readBody();
    // Hands the connection to an exchange that reads its body itself.
    void handOver();
    void respond(const HttpResponse& response);
    void respondPaced(const HttpResponse& response);
    void cutOff(const HttpResponse& response);
    void onDisconnected();
    // The connection is over: no more reading, no timer left to call back.
    void end();

    QTcpSocket* m_socket;
    RouteFinder m_routes;
    Upgrade m_upgrade;
    std::unique_ptr<HttpExchange> m_exchange;
    // The exchange whose body is all read, until it answers (and then till the peer goes).
    std::unique_ptr<HttpExchange> m_finishing;
    QTimer m_idle;
    QTimer m_headDeadline;
    QTimer m_resume;
    qint64 m_remaining = 0;
    bool m_headDone = false;
    bool m_finished = false;
    // m_finishing has answered or was told to drop its work.
    bool m_settled = false;
};
