// The service's socket side: HTTP limits, WebSocket endpoints, bad messages.
#include "service/Wire/ServiceLog.h"
#include "service/Http/ServiceServer.h"
#include "service/ServiceAssembly.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <memory>

namespace {
// A complete service on a temporary folder, one for each case. Members are destroyed in reverse
// order: first the server, which was built on the service's core and routes, then the service, and
// last the folder it keeps its data in.
struct Running {
    QTemporaryDir dir;
    std::unique_ptr<ServiceAssembly> service;
    std::unique_ptr<ServiceServer> server;
    explicit Running(bool testControl)
    {
        ServiceAssembly::Options o;
        o.dataFolder = dir.path();
        o.testControl = testControl;
        service = std::make_unique<ServiceAssembly>(o);
        service->start();
        server = std::make_unique<ServiceServer>(service->core(), service->routes());
        // Port 0 lets the system pick a free one, so test runs side by side do not collide. The
        // cases read the number from port().
        server->listen(0);
    }
};

// Sends raw bytes and returns the status line's code (0 when the peer hung up without one).
int rawStatus(quint16 port, const QByteArray& bytes)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000))
        return -1;
    // The bytes go out as they are, which allows requests that a proper HTTP client would refuse
    // to build.
    s.write(bytes);
    QByteArray reply;
    QElapsedTimer t;
    t.start();
    // The server lives in this same thread and gets to work only when events are processed, so
    // blocking on the socket alone would wait for an answer nobody writes. The loop ends with the
    // first full line, after five seconds or when the peer hangs up.
    while (!reply.contains("\r\n") && t.elapsed() < 5000 && s.state() == QAbstractSocket::ConnectedState) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        s.waitForReadyRead(10);
        reply += s.readAll();
    }
    // A peer that answers and closes at once can end the loop with bytes still in the buffer.
    reply += s.readAll();
    // In "HTTP/1.1 404 Not Found" the first nine characters are the prefix, so mid(9, 3) is "404".
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

}

class tst_ServiceEndpoints : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ServiceLog::setQuiet(true); }

    void httpLimits_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::newRow("unknown path") << QByteArray("GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n") << 404;
        QTest::newRow("malformed") << QByteArray("GARBAGE\r\n\r\n") << 400;
        // The blank line that ends a head never comes, so the server has to answer from the amount
        // received instead of waiting for the end.
        QTest::newRow("head too large") << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(20000, 'a')) << 431;
        QTest::newRow("crash report too large")
            << QByteArray("POST /crash-reports HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n") << 413;
        // A body without a length given in advance is refused with 411, so the size limit cannot
        // be passed by leaving the length out.
        QTest::newRow("chunked body") << QByteArray("POST /crash-reports HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 411;
        QTest::newRow("crash report") << QByteArray("POST /crash-reports HTTP/1.1\r\nContent-Length: 5\r\nX-Crash-File-Name: ..%2F..%2Fetc%2Fx\r\n\r\nhello") << 201;
        // The handshake is complete and only the path is wrong, so the answer has to be a plain
        // 404 and not an opened WebSocket.
        QTest::newRow("upgrade elsewhere") << QByteArray("GET /other HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                                         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
                                           << 404;
    }
    void httpLimits()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        Running r(true);
        QCOMPARE(rawStatus(r.server->port(), request), status);
    }

    void crashReportNameNeverBecomesAPath()
    {
        Running r(true);
        // Decoded, the name is ../../escaped. Seen from the crash-reports folder that leads to the
        // place beside the data folder, which is where the next line looks.
        QCOMPARE(rawStatus(r.server->port(), "POST /crash-reports HTTP/1.1\r\nContent-Length: 5\r\nX-Crash-File-Name: ..%2F..%2Fescaped\r\n\r\nhello"), 201);
        QVERIFY(!QFile::exists(QDir(r.dir.path()).filePath(QStringLiteral("../escaped"))));
        // The report is not thrown away because of its name: exactly one file lies in the folder
        // meant for it.
        QCOMPARE(QDir(r.dir.filePath(QStringLiteral("crash-reports"))).entryList(QDir::Files).size(), 1);
    }

    void controlEndpoint_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("withOrigin");
        QTest::addColumn<bool>("opens");
        QTest::newRow("switch on") << true << false << true;
        QTest::newRow("switch off") << false << false << false;
        // The switch is on in this row, so the origin alone has to be the reason for the refusal.
        QTest::newRow("from a web page") << true << true << false;
    }
    void controlEndpoint()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, withOrigin);
        QFETCH(bool, opens);
        Running r(switchOn);
        // The argument is sent as the Origin header, which browsers add to WebSocket requests from
        // a page.
        QWebSocket ws(withOrigin ? QStringLiteral("http://evil.example") : QString());
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/control").arg(r.server->port())));
        (void)QTest::qWaitFor([&] { return ws.state() == QAbstractSocket::ConnectedState || ws.state() == QAbstractSocket::UnconnectedState; }, 5000);
        // Leaves time for a close that follows right after connecting, so a channel opened for a
        // moment does not count as open.
        QTest::qWait(100);
        QCOMPARE(ws.state() == QAbstractSocket::ConnectedState, opens);
    }

    void badMessagesKeepTheChannel()
    {
        Running r(true);
        QWebSocket ws;
        QStringList got;
        connect(&ws, &QWebSocket::textMessageReceived, this, [&got](const QString& t) { got.append(t); });
        ws.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(r.server->port())));
        // The hello has to be in before anything is sent, so that it is the first entry and the
        // answers start at index 1.
        QTRY_COMPARE(got.size(), 1);  // hello
        QCOMPARE(QJsonDocument::fromJson(got.first().toUtf8()).object().value(QStringLiteral("version")).toInt(), 1);
        ws.sendTextMessage(QStringLiteral("{broken"));
        // Two MiB of padding make this message too large, although it is valid JSON with an id.
        // Neither it nor the broken and the binary message gets an answer.
        ws.sendTextMessage(QStringLiteral("{\"id\":1,\"op\":\"x\",\"args\":{\"pad\":\"") + QString(2 * 1024 * 1024, QLatin1Char('a')) + QStringLiteral("\"}}"));
        ws.sendBinaryMessage("\x01\x02");
        ws.sendTextMessage(QStringLiteral("{\"id\":2,\"op\":\"no.such\"}"));
        ws.sendTextMessage(QStringLiteral("{\"id\":3,\"op\":\"driver.crashReports\"}"));
        ws.sendTextMessage(QStringLiteral("{\"id\":4,\"op\":\"user.cap\"}"));
        ws.sendTextMessage(QStringLiteral("{\"id\":5,\"op\":\"session.login\",\"args\":{\"email\":7}}"));
        ws.sendTextMessage(QStringLiteral("{\"id\":6,\"op\":\"session.login\",\"args\":[]}"));
        // Six is the hello plus one answer for each of the ids 2 to 6.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 6, 5000);
        QList<int> codes;
        for (int i = 1; i < got.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(got[i].toUtf8()).object();
            codes.append(o.value(QStringLiteral("code")).toInt());
            // Answers come in the order of the requests: got[1] belongs to id 2, got[5] to id 6.
            // An answer to the oversized message with id 1 would shift the row and fail here.
            QCOMPARE(o.value(QStringLiteral("re")).toInt(), i + 1);
        }
        // In order: an unknown operation, one this channel may not use, one that needs a login, an
        // email that is a number, and arguments given as an array.
        QCOMPARE(codes, (QList<int>{404, 403, 401, 400, 400}));
        QCOMPARE(ws.state(), QAbstractSocket::ConnectedState);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceEndpoints)
#include "tst_ServiceEndpoints.moc"
