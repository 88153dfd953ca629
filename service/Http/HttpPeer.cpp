#include "service/Http/HttpPeer.h"

#include "service/Http/HttpRoute.h"
#include "service/Wire/ServiceLog.h"

#include <QIODevice>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>
#include <QTcpSocket>

namespace {
constexpr int kIdleTimeoutMs = 30000;
constexpr qint64 kChunk = 64 * 1024;
constexpr qint64 kPacedPiece = 16 * 1024;
// Bodies are read in larger pieces: fewer turns of the loop per byte.
constexpr qint64 kBodyChunk = 256 * 1024;
}

HttpPeer::HttpPeer(QTcpSocket* socket, RouteFinder routes, Upgrade upgrade, QObject* parent, int headTimeoutMs)
    : QObject(parent)
    , m_socket(socket)
    , m_routes(std::move(routes))
    , m_upgrade(std::move(upgrade))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpPeer::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpPeer::onDisconnected);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        end();
        m_socket->abort();
    });
    // A paced body reads on when this fires; being a member, it dies with the peer.
    m_resume.setSingleShot(true);
    connect(&m_resume, &QTimer::timeout, this, &HttpPeer::onReadyRead);
    m_idle.start(kIdleTimeoutMs);
    // The idle timer restarts on every byte; this one does not.
    m_headDeadline.setSingleShot(true);
    connect(&m_headDeadline, &QTimer::timeout, this, [this] {
        if (!m_headDone && !m_finished)
            respond(HttpResponse::text(408, "request head too slow\n"));
    });
    m_headDeadline.start(headTimeoutMs);
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpPeer::onReadyRead, Qt::QueuedConnection);
}

HttpPeer::~HttpPeer()
{
    if (m_exchange)
        m_exchange->abort();
    if (m_finishing && !m_settled)
        m_finishing->abort();
}

void HttpPeer::onReadyRead()
{
    if (m_finished)
        return;
    m_idle.start(kIdleTimeoutMs);
    if (!m_headDone)
        readHead();
    if (m_headDone && !m_finished)
        readBody();
}

void HttpPeer::readHead()
{
    // Peek, so that an upgrade can be handed over with its bytes unread.
    const QByteArray bytes = m_socket->peek(HttpRequestHead::kMaxHeadSize + 4);
    const qsizetype end = HttpRequestHead::findEnd(bytes);
    if (end < 0) {
        if (bytes.size() > HttpRequestHead::kMaxHeadSize)
            respond(HttpResponse::text(431, "head too large\n"));
        return;
    }
    QString whyNot;
    const std::optional<HttpRequestHead> head = HttpRequestHead::parse(QByteArrayView(bytes).first(end), &whyNot);
    if (!head) {
        ServiceLog::write(QStringLiteral("http: refused a request (%1)").arg(whyNot));
        respond(HttpResponse::text(400, "bad request\n"));
        return;
    }
    m_headDeadline.stop();
    if (head->isWebSocketUpgrade()) {
        disconnect(m_socket, nullptr, this, nullptr);
        m_idle.stop();
        QTcpSocket* socket = m_socket;
        socket->setParent(nullptr);
        if (m_upgrade && m_upgrade(socket, *head)) {
            m_socket = nullptr;
            m_finished = true;
            deleteLater();
            return;
        }
        socket->setParent(this);
        connect(m_socket, &QTcpSocket::disconnected, this, &HttpPeer::onDisconnected);
        m_socket->skip(end);
        respond(HttpResponse::text(404, "no such endpoint\n"));
        return;
    }
    m_socket->skip(end);
    m_headDone = true;
    HttpRoute* route = m_routes ? m_routes(*head) : nullptr;
    if (!route) {
        respond(HttpResponse::text(404, "not found\n"));
        return;
    }
    if (head->hasHeader("transfer-encoding")) {
        respond(HttpResponse::text(411, "length required\n"));
        return;
    }
    const qint64 length = head->contentLength();
    if (length == -2) {
        respond(HttpResponse::text(400, "bad content length\n"));
        return;
    }
    m_exchange = route->begin(*head);
    if (!m_exchange) {
        respond(HttpResponse::text(404, "not found\n"));
        return;
    }
    m_remaining = std::max<qint64>(length, 0);
    if (const std::optional<HttpResponse> refused = m_exchange->refusal()) {
        m_exchange->abort();
        m_exchange.reset();
        respond(*refused);
        return;
    }
    if (m_remaining > m_exchange->maxBodySize()) {
        m_exchange->abort();
        m_exchange.reset();
        respond(HttpResponse::text(413, "too large\n"));
        return;
    }
    // A client sending faster than the body is stored waits on TCP, not in our memory.
    m_socket->setReadBufferSize(4 * kBodyChunk);
}

void HttpPeer::readBody()
{
    if (m_resume.isActive() || !m_exchange)
        return;
    if (m_exchange->readsBodyItself())
        return handOver();
    while (m_remaining > 0 && m_socket->bytesAvailable() > 0) {
        const QByteArray chunk = m_socket->read(std::min(m_remaining, kBodyChunk));
        m_remaining -= chunk.size();
        if (!m_exchange->write(chunk)) {
            m_remaining = 0;
            break;
        }
        if (const int pause = m_exchange->pauseMs(); pause > 0 && m_remaining > 0) {
            m_resume.start(pause);
            return;
        }
    }
    if (m_remaining > 0)
        return;
    // Kept until the peer goes: the answer may come from inside the exchange.
    m_finishing = std::move(m_exchange);
    m_finishing->finishLater([peer = QPointer<HttpPeer>(this)](const HttpResponse& response) {
        if (!peer || peer->m_settled)
            return;
        peer->m_settled = true;
        peer->respond(response);
    });
}

void HttpPeer::handOver()
{
    // The exchange reads from a descriptor of its own; ours goes, and the
    // connection with it only once both are closed.
    const int fd = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        m_exchange->abort();
        m_exchange.reset();
        respond(HttpResponse::text(500, "service error\n"));
        return;
    }
    const QByteArray already = m_socket->read(std::min(m_remaining, m_socket->bytesAvailable()));
    disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_idle.stop();
    m_finishing = std::move(m_exchange);
    m_finishing->readBodyItself(fd, already, m_remaining, [peer = QPointer<HttpPeer>(this)](int back, const HttpResponse& response) {
        if (!peer || peer->m_settled) {
            if (back >= 0)
                ::close(back);
            return;
        }
        if (back < 0)
            return peer->end();
        peer->m_settled = true;
        peer->m_socket = new QTcpSocket(peer);
        if (!peer->m_socket->setSocketDescriptor(back)) {
            ::close(back);
            return peer->end();
        }
        connect(peer->m_socket, &QTcpSocket::disconnected, peer, &HttpPeer::onDisconnected);
        peer->respond(response);
    });
}

void HttpPeer::respond(const HttpResponse& response)
{
    m_finished = true;
    m_idle.start(kIdleTimeoutMs);
    if (response.delayMs > 0) {
        HttpResponse later = response;
        later.delayMs = 0;
        QTimer::singleShot(response.delayMs, this, [this, later] { respond(later); });
        return;
    }
    if (response.hangUp) {
        m_socket->abort();
        deleteLater();
        return;
    }
    if (response.cutAfter >= 0) {
        cutOff(response);
        return;
    }
    if (response.stream && response.pauseMs > 0) {
        respondPaced(response);
        return;
    }
    if (response.stream) {
        m_socket->write(response.head(response.stream->size()));
        // Stream in pieces as the socket drains, never the whole file at once.
        auto stream = response.stream;
        auto pump = [this, stream] {
            while (m_socket->bytesToWrite() < 4 * kChunk && !stream->atEnd()) {
                const QByteArray piece = stream->read(kChunk);
                if (piece.isEmpty())
                    break;
                m_socket->write(piece);
            }
            if (stream->atEnd() && m_socket->bytesToWrite() == 0)
                m_socket->disconnectFromHost();
        };
        connect(m_socket, &QTcpSocket::bytesWritten, this, pump);
        pump();
        return;
    }
    m_socket->write(response.head(response.body.size()));
    m_socket->write(response.body);
    m_socket->disconnectFromHost();
}

void HttpPeer::respondPaced(const HttpResponse& response)
{
    m_socket->write(response.head(response.stream->size()));
    auto stream = response.stream;
    auto* pace = new QTimer(this);
    pace->setInterval(response.pauseMs);
    connect(pace, &QTimer::timeout, this, [this, stream, pace] {
        // Each piece is sent once the one before has gone out.
        if (m_socket->bytesToWrite() > 0)
            return;
        if (stream->atEnd()) {
            pace->stop();
            m_socket->disconnectFromHost();
            return;
        }
        m_socket->write(stream->read(kPacedPiece));
        // Slow on purpose: not idle.
        m_idle.start(kIdleTimeoutMs);
    });
    pace->start();
}

void HttpPeer::cutOff(const HttpResponse& response)
{
    // The head promises the whole body; only a part of it ever comes.
    const qint64 length = response.stream ? response.stream->size() : response.body.size();
    m_socket->write(response.head(length));
    const qint64 part = std::min(response.cutAfter, length);
    m_socket->write(response.stream ? response.stream->read(part) : response.body.left(part));
    if (response.stall)
        return;
    auto cut = [this] {
        if (m_socket->bytesToWrite() == 0) {
            m_socket->abort();
            deleteLater();
        }
    };
    connect(m_socket, &QTcpSocket::bytesWritten, this, cut);
    cut();
}

void HttpPeer::onDisconnected()
{
    // Bytes of a body the client gave up on may still sit in the read buffer;
    // they are never read, or the gone exchange would be written to.
    end();
}

void HttpPeer::end()
{
    m_finished = true;
    m_resume.stop();
    m_headDeadline.stop();
    m_idle.stop();
    if (m_exchange) {
        m_exchange->abort();
        m_exchange.reset();
    }
    // An exchange still finishing drops its work; it is deleted with the peer.
    if (m_finishing && !m_settled) {
        m_settled = true;
        m_finishing->abort();
    }
    deleteLater();
}
