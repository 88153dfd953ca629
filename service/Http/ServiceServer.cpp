/*
 * Accepts loopback TCP connections and hands each to an HttpPeer with two callbacks: one finds a
 * route, the other offers the socket for a WebSocket upgrade. An upgraded socket goes to m_ws,
 * which never listens itself; once the handshake is done it comes back through onNewWebSocket()
 * and is attached to the core as a channel. The core and the routes are held by reference and must
 * outlive the server.
 */
#include "service/Http/ServiceServer.h"

#include "service/Http/HttpPeer.h"
#include "service/Http/HttpRoutes.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceLog.h"
#include "service/Http/WebSocketChannel.h"

#include <QTcpSocket>
#include <QWebSocket>

namespace {
constexpr int kMaxPendingSockets = 256;
}

ServiceServer::ServiceServer(ServiceCore& core, const HttpRoutes& routes, QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_routes(routes)
    , m_ws(QStringLiteral("ravelo-service"), QWebSocketServer::NonSecureMode)
{
    m_tcp.setMaxPendingConnections(kMaxPendingSockets);
    // This signal comes after the socket has joined the pending queue, so the loop in
    // onNewTcpConnection() finds it.
    connect(&m_tcp, &QTcpServer::pendingConnectionAvailable, this, &ServiceServer::onNewTcpConnection);
    connect(&m_ws, &QWebSocketServer::newConnection, this, &ServiceServer::onNewWebSocket);
}

bool ServiceServer::listen(quint16 port, QString* error)
{
    if (!m_tcp.listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = m_tcp.errorString();
        return false;
    }
    return true;
}

void ServiceServer::onNewTcpConnection()
{
    while (QTcpSocket* socket = m_tcp.nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new HttpPeer(
            socket, [this](const HttpRequestHead& head) { return m_routes.routeFor(head); },
            [this](QTcpSocket* s, const HttpRequestHead& head) { return upgrade(s, head); }, this, m_headTimeoutMs);
    }
}

bool ServiceServer::upgrade(QTcpSocket* socket, const HttpRequestHead& head)
{
    const bool client = head.path == QLatin1String("/ws");
    // A web page may open sockets to loopback too; the driver never takes one.
    const bool control = head.path == QLatin1String("/control") && m_core.options().testControl && !head.hasHeader("origin");
    // False leaves the socket untouched, still an ordinary HTTP connection of the peer.
    if (!client && !control)
        return false;
    // Handed over without a parent, the TCP socket outlived the server; as our
    // child it goes with the server at the latest.
    socket->setParent(this);
    m_ws.handleConnection(socket);
    return true;
}

void ServiceServer::onNewWebSocket()
{
    while (QWebSocket* socket = m_ws.nextPendingConnection()) {
        // The role chosen in upgrade() does not travel with the socket, so it is worked out again
        // from the request path.
        const bool control = socket->requestUrl().path() == QLatin1String("/control") && m_core.options().testControl;
        m_core.attach(new WebSocketChannel(socket), control ? ClientSession::Role::Control : ClientSession::Role::Client);
    }
}
