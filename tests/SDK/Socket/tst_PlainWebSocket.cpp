// The ws:// client against Qt's own WebSocket server on loopback: messages of
// every length form both ways, messages the server splits into frames, pings,
// a close from the server (its code answered only where a frame may carry it), a refused port, a message over the limit, a length
// that would wrap and a server that answers the handshake wrongly.
#include "SDK/PlainWebSocket.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <QtEndian>

#include <memory>

class tst_PlainWebSocket : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messagesBothWays_data();
    void messagesBothWays();
    void pingIsAnswered();
    void serverCloseEndsTheConnection();
    void refusedPortReportsDisconnected();
    void messageOverTheLimitCloses();
    void wrongHandshakeAnswerIsRefused();
    void lengthNearTheTopOfItsRangeCloses();
    void abortIsSilent();
    void closeCodeNoFrameMayCarryIsNotEchoed_data();
    void closeCodeNoFrameMayCarryIsNotEchoed();

private:
    // Opens `client` to the server and returns the server's end.
    QWebSocket* connectClient(PlainWebSocket& client);

    // Owns the listening server and, through parenting in connectClient(), the peers taken from
    // it. It is null once refusedPortReportsDisconnected() has reset it, which the reset in
    // cleanup() tolerates.
    std::unique_ptr<QWebSocketServer> m_server;
};

void tst_PlainWebSocket::init()
{
    m_server = std::make_unique<QWebSocketServer>(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
    // No port is given, so the system picks a free one; tests must read it back with serverPort().
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
}

// Runs after the test function has returned, so a test's local client is already destroyed when
// the server and its peers go.
void tst_PlainWebSocket::cleanup()
{
    m_server.reset();
}

// Returns null if either side fails to report the connection within ten seconds, so callers check
// the result before using it. The client must outlive the call, and any limit on it is set
// beforehand.
QWebSocket* tst_PlainWebSocket::connectClient(PlainWebSocket& client)
{
    QSignalSpy connected(&client, &PlainWebSocket::connected);
    QSignalSpy pending(m_server.get(), &QWebSocketServer::newConnection);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?x=1").arg(m_server->serverPort())));
    // wait() counts only emissions made while it runs. The isEmpty() check keeps a signal that was
    // already recorded from being taken for a failure.
    if (!connected.wait(10000) && connected.isEmpty())
        return nullptr;
    // The server may have announced the connection while the loop above was waiting for the
    // client, so the spy is looked at first and waited on only if empty.
    if (pending.isEmpty() && !pending.wait(10000))
        return nullptr;
    QWebSocket* peer = m_server->nextPendingConnection();
    // QWebSocketServer leaves ownership of the returned socket to the caller; the parent makes it
    // go away with m_server.
    if (peer)
        peer->setParent(m_server.get());
    return peer;
}

void tst_PlainWebSocket::messagesBothWays_data()
{
    // Counted in UTF-8 bytes, not characters. A serverFrameSize of 0 leaves Qt's own frame size in
    // place.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("serverFrameSize");
    // Lengths in one byte, in two (126 up to 65535) and in eight; the last
    // rows come from the server in several frames.
    QTest::newRow("empty") << 0 << 0;
    // 125 is the largest length that fits in the first length byte; 126 and 127 there announce the
    // longer forms.
    QTest::newRow("short") << 125 << 0;
    QTest::newRow("two-byte length") << 126 << 0;
    QTest::newRow("two-byte length, largest") << 65535 << 0;
    QTest::newRow("eight-byte length") << 70000 << 0;
    QTest::newRow("split by the server") << 5000 << 1000;
    // 300000 bytes in frames of 70000 make four full frames and a last one of 20000, so one
    // message mixes eight-byte and two-byte lengths.
    QTest::newRow("split, long frames") << 300000 << 70000;
}

void tst_PlainWebSocket::messagesBothWays()
{
    QFETCH(int, length);
    QFETCH(int, serverFrameSize);
    PlainWebSocket client;
    QWebSocket* peer = connectClient(client);
    QVERIFY(peer);
    QCOMPARE(peer->requestUrl().path(), QStringLiteral("/ws"));
    QCOMPARE(peer->requestUrl().query(), QStringLiteral("x=1"));
    if (serverFrameSize)
        peer->setOutgoingFrameSize(quint64(serverFrameSize));

    QByteArray text(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        text[i] = char('a' + i % 26);
    // Puts two two-byte characters at the front without changing the byte count: 125 bytes become
    // 123 characters. The empty row replaces nothing. A length of 1 or 3 would cut a character in
    // half and no longer survive the trip through QString.
    text.replace(0, qMin(length, 4), QByteArray("\xc3\xa9\xc3\xa9").left(qMin(length, 4)));

    QSignalSpy atServer(peer, &QWebSocket::textMessageReceived);
    client.sendTextMessage(text);
    QVERIFY(atServer.wait(10000));
    QCOMPARE(atServer.first().first().toString().toUtf8(), text);

    QSignalSpy atClient(&client, &PlainWebSocket::textMessageReceived);
    peer->sendTextMessage(QString::fromUtf8(text));
    QVERIFY(atClient.wait(10000));
    // One signal for the whole message, also when it came in several frames.
    QCOMPARE(atClient.size(), 1);
    QCOMPARE(atClient.first().first().toByteArray(), text);

    QSignalSpy binary(&client, &PlainWebSocket::binaryMessageReceived);
    peer->sendBinaryMessage(text);
    QVERIFY(binary.wait(10000));
    QCOMPARE(binary.first().first().toByteArray(), text);
    QVERIFY(client.isConnected());
}

void tst_PlainWebSocket::pingIsAnswered()
{
    PlainWebSocket client;
    QWebSocket* peer = connectClient(client);
    QVERIFY(peer);
    QSignalSpy pong(peer, &QWebSocket::pong);
    peer->ping("are you there");
    QVERIFY(pong.wait(10000));
    // The pong signal carries the elapsed time first and the payload second; the payload must come
    // back unchanged.
    QCOMPARE(pong.first().at(1).toByteArray(), QByteArray("are you there"));
}

void tst_PlainWebSocket::serverCloseEndsTheConnection()
{
    PlainWebSocket client;
    QWebSocket* peer = connectClient(client);
    QVERIFY(peer);
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    QSignalSpy serverGone(peer, &QWebSocket::disconnected);
    peer->close(QWebSocketProtocol::CloseCodeGoingAway);
    // Polls the count instead of waiting for a new emission, so it also passes if the signal has
    // already come.
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    QVERIFY(!client.isConnected());
    // The client answered the close, so the server's side finished it cleanly.
    QTRY_COMPARE_WITH_TIMEOUT(serverGone.size(), 1, 10000);
    QCOMPARE(peer->closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
}

void tst_PlainWebSocket::refusedPortReportsDisconnected()
{
    // Read before the reset, since the port is known only while the server lives. Afterwards
    // nothing listens there and the connection attempt is refused.
    const quint16 port = m_server->serverPort();
    m_server.reset();
    PlainWebSocket client;
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    QSignalSpy connected(&client, &PlainWebSocket::connected);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    QCOMPARE(connected.size(), 0);
}

void tst_PlainWebSocket::messageOverTheLimitCloses()
{
    PlainWebSocket client;
    client.setMaxAllowedIncomingMessageSize(1000);
    QWebSocket* peer = connectClient(client);
    QVERIFY(peer);
    QSignalSpy text(&client, &PlainWebSocket::textMessageReceived);
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    QSignalSpy serverGone(peer, &QWebSocket::disconnected);
    // Exactly at the limit, which still has to be delivered; the next message is one byte over.
    // The text is ASCII, so characters and bytes count the same.
    peer->sendTextMessage(QString(1000, QLatin1Char('x')));
    QVERIFY(text.wait(10000));
    peer->sendTextMessage(QString(1001, QLatin1Char('x')));
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    QCOMPARE(text.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(serverGone.size(), 1, 10000);
    // The peer never closes by itself here, so this code comes from the client's close frame.
    QCOMPARE(peer->closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

void tst_PlainWebSocket::wrongHandshakeAnswerIsRefused()
{
    // A server that switches protocols but answers with the wrong accept value.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            // Everything but the accept value is a proper answer, so only the comparison with the
            // key the client sent can make it refuse.
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                          + PlainWebSocket::acceptFor("not the key") + "\r\n\r\n");
        });
    });
    PlainWebSocket client;
    QSignalSpy connected(&client, &PlainWebSocket::connected);
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort())));
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    QCOMPARE(connected.size(), 0);
}

void tst_PlainWebSocket::lengthNearTheTopOfItsRangeCloses()
{
    // A server that starts a message, then claims a continuation of 2^64 - 1
    // bytes: added to what came, the length would wrap round to nothing.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            const QByteArray request = socket->readAll();
            const qsizetype at = request.indexOf("Sec-WebSocket-Key: ");
            if (at < 0)
                return;
            // 19 is the length of "Sec-WebSocket-Key: "; the key runs from there to the carriage
            // return that ends the line.
            const QByteArray key = request.mid(at + 19, request.indexOf('\r', at) - at - 19);
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                          + PlainWebSocket::acceptFor(key) + "\r\n\r\n");
            // An unfinished text frame (0x01) of one byte, "x". The explicit size makes the array
            // independent of terminating zeros.
            socket->write(QByteArray("\x01\x01x", 3));
            // A final continuation (0x80) whose 0x7f announces an eight-byte length, all ones. In
            // 64 bits 1 + (2^64 - 1) is 0, which would pass a limit of 1000. No payload follows,
            // so the client has to decide from the header alone.
            socket->write(QByteArray("\x80\x7f\xff\xff\xff\xff\xff\xff\xff\xff", 10));
        });
    });
    PlainWebSocket client;
    client.setMaxAllowedIncomingMessageSize(1000);
    QSignalSpy connected(&client, &PlainWebSocket::connected);
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort())));
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    // Shows that the handshake succeeded and that the frames, not the answer, ended the
    // connection.
    QCOMPARE(connected.size(), 1);
}

void tst_PlainWebSocket::abortIsSilent()
{
    PlainWebSocket client;
    QWebSocket* peer = connectClient(client);
    QVERIFY(peer);
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    QSignalSpy serverGone(peer, &QWebSocket::disconnected);
    client.abort();
    QVERIFY(!client.isConnected());
    QTRY_COMPARE_WITH_TIMEOUT(serverGone.size(), 1, 10000);
    // Checked only after the server has noticed the loss, which gives a late signal from the
    // client time to show up.
    QCOMPARE(gone.size(), 0);
}

void tst_PlainWebSocket::closeCodeNoFrameMayCarryIsNotEchoed_data()
{
    // The answered column holds the code expected in the client's close frame, or -1 for a frame
    // without one.
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("answered");
    // Close codes travel in network byte order: 1001 becomes the bytes 03 e9.
    auto code = [](quint16 c) {
        const quint16 wire = qToBigEndian(c);
        return QByteArray(reinterpret_cast<const char*>(&wire), 2);
    };
    QTest::newRow("0") << code(0) << 1002;
    QTest::newRow("1005, no status") << code(1005) << 1002;
    QTest::newRow("1006, abnormal") << code(1006) << 1002;
    QTest::newRow("1015, TLS") << code(1015) << 1002;
    QTest::newRow("2999, reserved") << code(2999) << 1002;
    // A code takes two bytes, so a payload of one is malformed.
    QTest::newRow("one byte") << QByteArray(1, 'x') << 1002;
    QTest::newRow("1001 is echoed") << code(1001) << 1001;
    QTest::newRow("4000 is echoed") << (code(4000) + "bye") << 4000;
    QTest::newRow("no code: none") << QByteArray() << -1;
}

void tst_PlainWebSocket::closeCodeNoFrameMayCarryIsNotEchoed()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, answered);
    // A server that closes with a code of its choosing and keeps what the client answers.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray received;
    bool handshaken = false;
    connect(&server, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
            const QByteArray in = socket->readAll();
            // Before the handshake the bytes are the HTTP request; after it they are the client's
            // frames, gathered raw because they may arrive in pieces.
            if (handshaken) {
                received += in;
                return;
            }
            const qsizetype at = in.indexOf("Sec-WebSocket-Key: ");
            if (at < 0)
                return;
            handshaken = true;
            const QByteArray key = in.mid(at + 19, in.indexOf('\r', at) - at - 19);
            socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: "
                          + PlainWebSocket::acceptFor(key) + "\r\n\r\n");
            // A final close frame (0x88), unmasked as servers send them. One length byte is enough
            // because the longest payload here is five bytes.
            socket->write(QByteArray("\x88", 1) + char(payload.size()) + payload);
        });
    });
    PlainWebSocket client;
    QSignalSpy gone(&client, &PlainWebSocket::disconnected);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(server.serverPort())));
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, 10000);
    // Six bytes are the smallest masked frame: two of header and four of mask key. They may reach
    // the server after the client has already reported the disconnect.
    QTRY_VERIFY_WITH_TIMEOUT(received.size() >= 6, 10000);
    // The client's close frame: masked, its code (if any) first.
    QCOMPARE(quint8(received.at(0)), quint8(0x88));
    const int length = quint8(received.at(1)) & 0x7f;
    QCOMPARE(quint8(received.at(1)) & 0x80, 0x80);
    QVERIFY(received.size() >= 6 + length);
    QByteArray frame = received.mid(6, length);
    // Payload byte i is XORed with key byte i % 4, the key being bytes 2 to 5; a two-byte code
    // therefore uses bytes 2 and 3.
    for (int i = 0; i < length; ++i)
        frame[i] = char(frame[i] ^ received.at(2 + i % 4));
    const int code = length >= 2 ? qFromBigEndian<quint16>(frame.constData()) : -1;
    QCOMPARE(code, answered);
}

// Supplies a main() with a QCoreApplication, whose event loop the sockets and spies need, but no
// GUI.
QTEST_GUILESS_MAIN(tst_PlainWebSocket)
#include "tst_PlainWebSocket.moc"
