// The attachment check against local servers: only a successful final answer
// decides; redirects are followed, and an answer that cannot tell lets the
// download go ahead.
#include "Support/ScriptedHttpServer.h"
#include "WebClient/PZWebAttachmentCheck.h"

#include <QNetworkCookieJar>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// Every header text handed to response() in this file carries its own CRLF at the end; a new one
// has to do the same.
const QByteArray kAttachment = "Content-Disposition: attachment; filename=\"said.txt\"\r\n";

// How the server answers the check's request, by row.
QByteArray answerFor(const QString& kind, const ScriptedHttpRequest& request)
{
    if (kind == QLatin1String("attachment"))
        return ScriptedHttpServer::response(200, kAttachment, "words");
    if (kind == QLatin1String("shown"))
        return ScriptedHttpServer::response(200, "Content-Type: text/html\r\n", "<p>a page</p>");
    // Differs from the plain attachment row in the capital A of the type. The data table expects
    // false here, so the check's comparison is bound to be case-sensitive.
    if (kind == QLatin1String("capital"))
        return ScriptedHttpServer::response(200, "Content-Disposition: Attachment; filename=\"shout.txt\"\r\n", "words");
    // The engine's own request was the first: the link has served its once.
    if (kind == QLatin1String("once"))
        return ScriptedHttpServer::response(410);
    if (kind == QLatin1String("referer"))
        return request.headers.contains("referer") ? ScriptedHttpServer::response(200, kAttachment, "words")
                                                   : ScriptedHttpServer::response(403);
    if (kind == QLatin1String("server error"))
        return ScriptedHttpServer::response(500);
    if (kind == QLatin1String("redirect to attachment") || kind == QLatin1String("redirect to a page")) {
        // The test always asks for /start first. Only that path redirects; the follow-up request
        // for /target passes this test and gets the final answer, which is why the redirect rows
        // count two requests.
        if (request.path == "/start")
            return ScriptedHttpServer::response(302, "Location: /target\r\n");
        return kind == QLatin1String("redirect to a page") ? ScriptedHttpServer::response(200, {}, "<p>a page</p>")
                                                           : ScriptedHttpServer::response(200, kAttachment, "words");
    }
    // Cut before any answer.
    return "garbage that is no HTTP\r\n\r\n";
}
}  // namespace

class tst_PZWebAttachmentCheck : public QObject {
    Q_OBJECT
private slots:
    void verdictByStatus_data();
    void verdictByStatus();
    void decidesOnTheFinalAnswer_data();
    void decidesOnTheFinalAnswer();
};

void tst_PZWebAttachmentCheck::verdictByStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("disposition");
    // The optional result is flattened to an int so that one column can also carry "no verdict
    // yet".
    QTest::addColumn<int>("expected");  // 1 attachment, 0 not, -1 undecided
    QTest::newRow("200 attachment") << 200 << QByteArray("attachment; filename=a") << 1;
    QTest::newRow("200 inline") << 200 << QByteArray("inline") << 0;
    QTest::newRow("200 no header") << 200 << QByteArray() << 0;
    QTest::newRow("302 waits for its target") << 302 << QByteArray() << -1;
    // The attachment header is there on purpose: a redirect stays undecided even so, because the
    // status is weighed before the header.
    QTest::newRow("307 waits for its target") << 307 << QByteArray("attachment") << -1;
    // An error status says nothing about the file, so it counts as an attachment and the download
    // goes ahead. The same holds for 410 and 503 below.
    QTest::newRow("403 cannot tell") << 403 << QByteArray() << 1;
    QTest::newRow("410 cannot tell") << 410 << QByteArray() << 1;
    QTest::newRow("503 cannot tell") << 503 << QByteArray() << 1;
}

void tst_PZWebAttachmentCheck::verdictByStatus()
{
    QFETCH(int, status);
    QFETCH(QByteArray, disposition);
    QFETCH(int, expected);
    const std::optional<bool> verdict = PZWebAttachmentCheck::verdict(status, disposition);
    // Gives 1 for true, 0 for false and -1 for an empty optional, so a wrong verdict and a missing
    // one show up as different numbers in the failure message.
    QCOMPARE(verdict.has_value() ? int(*verdict) : -1, expected);
}

void tst_PZWebAttachmentCheck::decidesOnTheFinalAnswer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("attachment");
    QTest::addColumn<int>("requests");  // -1: not counted
    QTest::newRow("attachment") << "attachment" << true << 1;
    QTest::newRow("a page") << "shown" << false << 1;
    QTest::newRow("capital first letter") << "capital" << false << 1;
    QTest::newRow("answers once only") << "once" << true << 1;
    QTest::newRow("checks the Referer") << "referer" << true << 1;
    QTest::newRow("server error") << "server error" << true << 1;
    QTest::newRow("redirect to an attachment") << "redirect to attachment" << true << 2;
    QTest::newRow("redirect to a page") << "redirect to a page" << false << 2;
    // The network layer tries a broken answer again by itself: any count.
    QTest::newRow("no HTTP answer") << "broken" << true << -1;
}

void tst_PZWebAttachmentCheck::decidesOnTheFinalAnswer()
{
    QFETCH(QString, kind);
    QFETCH(bool, attachment);
    QFETCH(int, requests);
    // The kind is captured by value, so the handler holds its own copy for as long as the server
    // may call it.
    ScriptedHttpServer server([kind](const ScriptedHttpRequest& request) { return answerFor(kind, request); });
    QVERIFY(server.start());
    QNetworkCookieJar cookies;
    // This and the counter are declared before the check because its callback writes to both by
    // reference: locals are destroyed in reverse order, so the check goes first even when a failed
    // comparison leaves the function early.
    std::optional<bool> decided;
    int told = 0;
    auto check = std::make_unique<PZWebAttachmentCheck>(server.url(QStringLiteral("/start")), &cookies);
    check->setDecided([&](bool value) {
        decided = value;
        ++told;
    });
    QTRY_VERIFY_WITH_TIMEOUT(decided.has_value(), 15000);
    QCOMPARE(*decided, attachment);
    // The redirect rows expect 2 here and the other counted rows 1; a negative number skips the
    // comparison.
    if (requests >= 0)
        QCOMPARE(server.requests().size(), requests);
    // Told once, also when the rest of the answer comes in afterwards.
    check.reset();
    // Lets events still queued after the check's end run. A second call of the callback, now or
    // earlier, would have raised the counter to 2.
    QCoreApplication::processEvents();
    QCOMPARE(told, 1);
}

QTEST_GUILESS_MAIN(tst_PZWebAttachmentCheck)
#include "tst_PZWebAttachmentCheck.moc"
