// The service's socket as the SDK keeps it: a server that takes the
// connection and then never answers again, not even a ping, is noticed as
// lost, once, and a new connection can be made; one that never finishes the
// opening handshake is given up and tried again.
#include "SDK/PlainWebSocket.h"
#include "SDK/SdkConnection.h"
#include "SDK/WebSocketTransport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {
// Answers the opening handshake of every connection, then reads and drops
// whatever comes: a peer that has stopped working but keeps its socket.
class SilentServer : public QObject {
public:
    QTcpServer server;
    int accepted = 0;
    SilentServer()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++accepted;
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    QByteArray& in = m_in[s];
                    in += s->readAll();
                    const qsizetype end = in.indexOf("\r\n\r\n");
                    if (end < 0 || in.startsWith("done"))
                        return;
                    QByteArray key;
                    for (const QByteArray& line : in.left(end).split('\n'))
                        if (line.toLower().startsWith("sec-websocket-key:"))
                            key = line.mid(18).trimmed();
                    s->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Accept: "
                             + PlainWebSocket::acceptFor(key) + "\r\n\r\n");
                    in = "done";
                });
            }
        });
    }
    static inline QHash<QTcpSocket*, QByteArray> m_in;
};

// Takes every connection and then never answers the upgrade, or answers it
// right but one byte a second.
class StallingServer : public QObject {
public:
    QTcpServer server;
    int accepted = 0;
    explicit StallingServer(bool trickle)
    {
        connect(&server, &QTcpServer::newConnection, this, [this, trickle] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                ++accepted;
                s->setParent(this);
                if (!trickle)
                    continue;
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    const QByteArray in = s->readAll();
                    const qsizetype at = in.indexOf("Sec-WebSocket-Key: ");
                    if (at < 0)
                        return;
                    const QByteArray key = in.mid(at + 19, in.indexOf('\r', at) - at - 19);
                    const QByteArray answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                              "Sec-WebSocket-Accept: "
                        + PlainWebSocket::acceptFor(key) + "\r\n\r\n";
                    auto* timer = new QTimer(s);
                    connect(timer, &QTimer::timeout, s, [s, answer, sent = qsizetype(0)]() mutable {
                        if (sent < answer.size())
                            s->write(answer.mid(sent++, 1));
                    });
                    timer->start(1000);
                });
            }
        });
    }
};
}  // namespace

class tst_WebSocketTransport : public QObject {
    Q_OBJECT
private slots:
    // A handshake that does not finish is given up in time and tried again.
    void handshakeNeverDoneIsRetried_data()
    {
        QTest::addColumn<bool>("trickle");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("upgrade never answered") << false << 500;
        QTest::newRow("answer a byte a second") << true << 500;
        QTest::newRow("never answered, as shipped") << false << 0;
    }
    void handshakeNeverDoneIsRetried()
    {
        QFETCH(bool, trickle);
        QFETCH(int, limitMs);
        StallingServer stalling(trickle);
        QVERIFY(stalling.server.listen(QHostAddress::LocalHost));
        auto* transport = new WebSocketTransport(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(stalling.server.serverPort())));
        if (limitMs > 0)
            transport->setHandshakeLimit(limitMs);
        SdkConnection connection(transport);
        QSignalSpy failed(&connection, &SdkConnection::connectFailed);
        QSignalSpy connected(&connection, &SdkConnection::connected);
        connection.setAutoReconnect(true);
        connection.open();
        // Given up, then tried again after the back-off: a second connection.
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 1, limitMs > 0 ? 5000 : 20000);
        QTRY_VERIFY_WITH_TIMEOUT(stalling.accepted >= 2, 10000);
        QCOMPARE(connected.size(), 0);
    }

    void aServerThatStopsAnsweringIsLost()
    {
        SilentServer silent;
        QVERIFY(silent.server.listen(QHostAddress::LocalHost));
        WebSocketTransport transport(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(silent.server.serverPort())));
        transport.setKeepAlive(200, 300);
        QSignalSpy opened(&transport, &SdkTransport::opened);
        QSignalSpy closed(&transport, &SdkTransport::closed);
        transport.open();
        QVERIFY(opened.wait(10000));
        QVERIFY(transport.isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 20000);
        QVERIFY(!transport.isOpen());
        // Told once; a new attempt connects again.
        transport.open();
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 10000);
        QCOMPARE(silent.accepted, 2);
        QCOMPARE(closed.size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_WebSocketTransport)
#include "tst_WebSocketTransport.moc"
