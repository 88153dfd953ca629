#pragma once
// A loopback HTTP server whose answers the test writes: each request gets the
// bytes `answer` returns for it, then the connection closes. An empty answer
// holds the connection open (the test sees whether the client drops it).
// Header-only: the support folder is not a test of its own.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

struct ScriptedHttpRequest {
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    int earlier = 0;                        // requests for the same path before this one
};

class ScriptedHttpServer : public QTcpServer {
public:
    using Answer = std::function<QByteArray(const ScriptedHttpRequest&)>;

    explicit ScriptedHttpServer(Answer answer)
        : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

    bool start() { return listen(QHostAddress::LocalHost); }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path)); }
    const QList<ScriptedHttpRequest>& requests() const { return m_requests; }
    // Connections held open by an empty answer that the client has not closed.
    int heldOpen() const
    {
        int open = 0;
        for (const QPointer<QTcpSocket>& socket : m_held)
            open += socket && socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return open;
    }

    // Sends `answer` on every held connection still open; how many there were.
    int release(const QByteArray& answer)
    {
        int sent = 0;
        for (const QPointer<QTcpSocket>& socket : std::as_const(m_held)) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(answer);
                socket->disconnectFromHost();
                ++sent;
            }
        }
        m_held.clear();
        return sent;
    }

    static QByteArray response(int status, const QByteArray& headers = {}, const QByteArray& body = {})
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\nConnection: close\r\n" + headers + "\r\n" + body;
    }

private:
    void serve(QTcpSocket* socket)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray& buffer = m_buffers[socket];
            if (buffer.contains("\r\n\r\n"))
                return;
            buffer += socket->readAll();
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            ScriptedHttpRequest request;
            request.path = lines.value(0).split(' ').value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
            }
            for (const ScriptedHttpRequest& seen : std::as_const(m_requests))
                request.earlier += seen.path == request.path ? 1 : 0;
            m_requests.append(request);
            const QByteArray answer = m_answer(request);
            if (answer.isEmpty()) {
                m_held.append(socket);
                return;
            }
            socket->write(answer);
            socket->disconnectFromHost();
        });
    }

    Answer m_answer;
    QList<ScriptedHttpRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_held;
};
