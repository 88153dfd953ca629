// The service's parsers of outside input, and the SDK's parser of service messages.
#include "SDK/SdkMessage.h"
#include "service/Http/HttpRequestHead.h"
#include "service/Wire/WireMessage.h"

#include <QtTest>

// Feeds raw bytes to three parsers, the service's request reader, the SDK's message reader and the
// HTTP head reader, and compares what comes back with a table. Qt Test calls a method ending in
// _data first, then runs the test of the same name once for each row it filled. No socket or
// database takes part, so a row fails by the parser's own decision. The declaration here lets an
// Outcome be carried in a table column and fetched again by its type.
Q_DECLARE_METATYPE(WireParse::Outcome)

class tst_ServiceParsers : public QObject {
    Q_OBJECT
private slots:
    // The two kinds of failure differ by whether a usable id was read. With an id of 3 and a bad
    // op the outcome is BadRequest and the id is still reported; without a positive whole id the
    // message is dropped.
    void wireRequest_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<WireParse::Outcome>("outcome");
        QTest::addColumn<qint64>("id");
        using O = WireParse::Outcome;
        QTest::newRow("request") << QByteArray("{\"id\":7,\"op\":\"user.cap\",\"args\":{}}") << O::Request << qint64(7);
        QTest::newRow("no args") << QByteArray("{\"id\":8,\"op\":\"user.cap\"}") << O::Request << qint64(8);
        // 2^53 - 1, the largest whole number a double can hold without sharing its value with a
        // neighbour. A parser that reads JSON numbers as doubles must still give this id back
        // exactly.
        QTest::newRow("largest id") << QByteArray("{\"id\":9007199254740991,\"op\":\"a\"}") << O::Request << qint64(9007199254740991);
        QTest::newRow("not json") << QByteArray("{\"id\":1,") << O::Drop << qint64(0);
        QTest::newRow("array") << QByteArray("[1]") << O::Drop << qint64(0);
        QTest::newRow("no id") << QByteArray("{\"op\":\"a\"}") << O::Drop << qint64(0);
        QTest::newRow("id as text") << QByteArray("{\"id\":\"1\",\"op\":\"a\"}") << O::Drop << qint64(0);
        QTest::newRow("fractional id") << QByteArray("{\"id\":1.5,\"op\":\"a\"}") << O::Drop << qint64(0);
        QTest::newRow("zero id") << QByteArray("{\"id\":0,\"op\":\"a\"}") << O::Drop << qint64(0);
        // Far beyond what qint64 can hold. The range has to be checked while the value is still a
        // double, since converting it first would be undefined.
        QTest::newRow("huge id") << QByteArray("{\"id\":1e300,\"op\":\"a\"}") << O::Drop << qint64(0);
        QTest::newRow("op missing") << QByteArray("{\"id\":3}") << O::BadRequest << qint64(3);
        QTest::newRow("op not text") << QByteArray("{\"id\":3,\"op\":5}") << O::BadRequest << qint64(3);
        QTest::newRow("op with odd chars") << QByteArray("{\"id\":3,\"op\":\"a b\"}") << O::BadRequest << qint64(3);
        QTest::newRow("op too long") << QByteArray("{\"id\":3,\"op\":\"" + QByteArray(65, 'a') + "\"}") << O::BadRequest << qint64(3);
        QTest::newRow("args not object") << QByteArray("{\"id\":4,\"op\":\"a\",\"args\":[1]}") << O::BadRequest << qint64(4);
        // The filler alone is as long as the limit, so the JSON around it takes the text past it.
        // Its id of 5 is well formed, yet the outcome is Drop and not BadRequest.
        QTest::newRow("oversized") << (QByteArray("{\"id\":5,\"op\":\"a\",\"args\":{\"x\":\"") + QByteArray(WireMessage::kMaxRequestSize, 'x') + "\"}}")
                                   << O::Drop << qint64(0);
    }
    void wireRequest()
    {
        QFETCH(QByteArray, text);
        QFETCH(WireParse::Outcome, outcome);
        QFETCH(qint64, id);
        const WireParse p = WireMessage::parseRequest(text);
        QCOMPARE(p.outcome, outcome);
        // For a dropped message the id column is only filler, so it is not compared.
        if (outcome != WireParse::Outcome::Drop)
            QCOMPARE(p.request.id, id);
    }

    void sdkMessage_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("isAnswer");
        QTest::newRow("answer") << QByteArray("{\"re\":1,\"code\":0,\"result\":{\"a\":1}}") << true << true;
        QTest::newRow("failure") << QByteArray("{\"re\":1,\"code\":401,\"message\":\"m\"}") << true << true;
        QTest::newRow("event") << QByteArray("{\"event\":\"push\",\"payload\":{}}") << true << false;
        QTest::newRow("answer without code") << QByteArray("{\"re\":1}") << false << false;
        // 1e12 is a whole number but does not fit a 32-bit int, so it must be refused and not cut
        // down to some other code.
        QTest::newRow("code out of range") << QByteArray("{\"re\":1,\"code\":1e12}") << false << false;
        QTest::newRow("result not object") << QByteArray("{\"re\":1,\"code\":0,\"result\":3}") << false << false;
        QTest::newRow("empty event name") << QByteArray("{\"event\":\"\"}") << false << false;
        QTest::newRow("neither") << QByteArray("{\"x\":1}") << false << false;
        QTest::newRow("garbage") << QByteArray("\xff\xfe") << false << false;
    }
    void sdkMessage()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        QFETCH(bool, isAnswer);
        const auto m = SdkMessage::parse(text, 1024);
        QCOMPARE(m.has_value(), accepted);
        // A refused text has no kind to look at; the isAnswer value in those rows is filler.
        if (m)
            QCOMPARE(m->kind == SdkMessage::Kind::Answer, isAnswer);
    }
    void sdkMessageAboveTheLimitIsRefused()
    {
        // The message is 29 bytes of valid JSON, and trailing blanks are legal JSON too. At 2029
        // bytes against a limit of 1024, only the size can be the reason for refusing it.
        QVERIFY(!SdkMessage::parse("{\"event\":\"push\",\"payload\":{}}" + QByteArray(2000, ' '), 1024));
    }

    void httpHead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("length");
        QTest::newRow("post") << QByteArray("POST /crash-reports HTTP/1.1\r\nContent-Length: 12\r\n\r\n") << true << "/crash-reports" << qint64(12);
        // The path is cut at the question mark and %20 becomes a blank. A head without a
        // Content-Length is still valid and reports -1.
        QTest::newRow("query and escapes") << QByteArray("GET /a%20b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n") << true << "/a b" << qint64(-1);
        // A length that cannot be relied on gives -2, apart from the -1 of an absent one. The head
        // itself still parses, so a caller has to look at contentLength() as well.
        QTest::newRow("repeated length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n") << true << "/" << qint64(-2);
        QTest::newRow("negative length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << true << "/" << qint64(-2);
        QTest::newRow("incomplete") << QByteArray("GET / HTTP/1.1\r\nHost: h\r\n") << false << "" << qint64(0);
        QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << false << "" << qint64(0);
        QTest::newRow("bad version") << QByteArray("GET / HTTP/2\r\n\r\n") << false << "" << qint64(0);
        // The third line begins with a blank, the old way to continue the header above it. It is
        // refused, not joined to the value "b".
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << false << "" << qint64(0);
        QTest::newRow("no colon") << QByteArray("GET / HTTP/1.1\r\nAb\r\n\r\n") << false << "" << qint64(0);
        QTest::newRow("control char") << QByteArray("GET / HTTP/1.1\r\nA: b\x01\r\n\r\n") << false << "" << qint64(0);
        QByteArray many = "GET / HTTP/1.1\r\n";
        // Builds 65 well-formed headers with different names, so their number is the only thing
        // wrong once the closing empty line is added below.
        for (int i = 0; i < 65; ++i)
            many += "X-" + QByteArray::number(i) + ": v\r\n";
        QTest::newRow("too many headers") << many + "\r\n"
                                          << false << "" << qint64(0);
        QTest::newRow("too large") << QByteArray("GET / HTTP/1.1\r\nA: " + QByteArray(HttpRequestHead::kMaxHeadSize, 'a') + "\r\n\r\n") << false << "" << qint64(0);
    }
    void httpHead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QString, path);
        QFETCH(qint64, length);
        const auto head = HttpRequestHead::parse(bytes);
        QCOMPARE(head.has_value(), ok);
        if (!head)
            return;
        // Reached only for an accepted head, so the path and length of the refused rows are never
        // compared.
        QCOMPARE(head->path, path);
        QCOMPARE(head->contentLength(), length);
    }
    void httpUpgradeIsRecognised()
    {
        // Upgrade is the second entry of a comma-separated list, and WebSocket is written with
        // capitals. The check must therefore split the list and ignore case.
        const auto head = HttpRequestHead::parse("GET /ws HTTP/1.1\r\nConnection: keep-alive, Upgrade\r\nUpgrade: WebSocket\r\n\r\n");
        QVERIFY(head && head->isWebSocketUpgrade());
        const auto plain = HttpRequestHead::parse("GET /ws HTTP/1.1\r\nConnection: keep-alive\r\n\r\n");
        QVERIFY(plain && !plain->isWebSocketUpgrade());
    }
};

QTEST_GUILESS_MAIN(tst_ServiceParsers)
#include "tst_ServiceParsers.moc"
