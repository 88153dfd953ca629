// The service's socket as the SDK keeps it: a server that takes the
// connection and then never answers again, not even a ping, is noticed as
// lost, once, and a new connection can be made.
#include "SDK/PlainWebSocket.h"
#include "SDK/WebSocketTransport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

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
}  // namespace

class tst_WebSocketTransport : public QObject {
    Q_OBJECT
private slots:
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
