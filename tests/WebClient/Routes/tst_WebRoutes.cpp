// Route building and the texts the bridge runs in a page: no window needed.
#include "WebClient/PZWebBridgeScript.h"
#include "WebClient/PZWebPage.h"
#include "WebClient/PZWebPostMessage.h"
#include "WebClient/PZWebRoutes.h"

#include <QtTest>

#include <functional>

// Lets a QVariant hold the function type, which the test table needs for a column of route
// builders. It has to stand outside any namespace; the shorter alias Build further down names the
// same type.
Q_DECLARE_METATYPE(std::function<QString(const PZWebRoutes&)>)

class tst_WebRoutes : public QObject {
    Q_OBJECT
private slots:
    void routes_data();
    void routes();
    void logFormHidesQueriesAndKeys_data();
    void logFormHidesQueriesAndKeys();
    void postedMessages_data();
    void postedMessages();
    void scriptLiteralsCannotEscape_data();
    void scriptLiteralsCannotEscape();
    void eventScripts();
    void originOf_data();
    void originOf();
    void boardIdOf_data();
    void boardIdOf();
};

using Build = std::function<QString(const PZWebRoutes&)>;

// Each row stores a function instead of a finished URL, so routes() can build every one of them on
// a fresh PZWebRoutes with the same base address.
void tst_WebRoutes::routes_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("expected");
    const QString b = QStringLiteral("http://127.0.0.1:8460");
    QTest::newRow("board") << Build([](const PZWebRoutes& r) { return r.openBoard(QStringLiteral("B1")); })
                           << b + "/service/#/timeline/B1?type=agent";
    // Each reserved character of the id is escaped, so it stays one path segment: / becomes %2F, ?
    // %3F, = %3D, & %26, # %23, the space %20 and % itself %25. Left as it is, the ? would end the
    // path and start the query early.
    QTest::newRow("board id with reserved characters")
        << Build([](const PZWebRoutes& r) { return r.openBoard(QStringLiteral("a/b?c=d&e#f g%")); })
        << b + "/service/#/timeline/a%2Fb%3Fc%3Dd%26e%23f%20g%25?type=agent";
    // Non-ASCII text is escaped byte by byte in UTF-8: é is C3 A9 and becomes %C3%A9.
    QTest::newRow("board id non-ascii") << Build([](const PZWebRoutes& r) { return r.openBoard(QStringLiteral("é")); })
                                        << b + "/service/#/timeline/%C3%A9?type=agent";
    QTest::newRow("timeline") << Build([](const PZWebRoutes& r) { return r.openTimeline(); })
                              << b + "/service/#/timeline?header=1&type=agent";
    QTest::newRow("meet module") << Build([](const PZWebRoutes& r) { return r.openMeetModule(); })
                                 << b + "/service/#/api.calendar?header=1&type=agent";
    // The plus sign has to become %2B, since a bare + in a query is often read back as a space;
    // the address a+b would then arrive as "a b".
    QTest::newRow("chat") << Build([](const PZWebRoutes& r) { return r.startChatWithEmail(QStringLiteral("a+b@x.org")); })
                          << b + "/service/#/api.startChat?email=a%2Bb%40x.org&header=1&view=timeline&type=agent";
    QTest::newRow("todo") << Build([](const PZWebRoutes& r) { return r.openToDoWithBoardId(QStringLiteral("B&1"), 42); })
                          << b + "/service/#/timeline/B%261?tab=tab_todo&seq=42&type=agent";
    // The minus sign is kept: negative sequences are valid and go into the path as they are.
    QTest::newRow("page, negative sequence")
        << Build([](const PZWebRoutes& r) { return r.openPageWithBoardId(QStringLiteral("B1"), -7); })
        << b + "/service/#/timeline/B1/-7?type=agent";
    // 9000000000 is above 2147483647, the largest 32-bit signed value, so a narrower integer
    // anywhere on the way would change the number.
    QTest::newRow("page, 64-bit sequence")
        << Build([](const PZWebRoutes& r) { return r.openPageWithBoardId(QStringLiteral("B1"), 9000000000LL); })
        << b + "/service/#/timeline/B1/9000000000?type=agent";
    // The sequence 5 is accepted but leaves no trace in the URL, which equals the one openBoard()
    // builds.
    QTest::newRow("feed is the binder's timeline")
        << Build([](const PZWebRoutes& r) { return r.openFeedWithBoardId(QStringLiteral("B1"), 5); })
        << b + "/service/#/timeline/B1?type=agent";
    QTest::newRow("team") << Build([](const PZWebRoutes& r) { return r.openTeamWithTeamId(QStringLiteral("T/1")); })
                          << b + "/service/#/api.team/T%2F1?header=1&type=agent";
    QTest::newRow("meet with e-mail")
        << Build([](const PZWebRoutes& r) { return r.startMeetWithEmail(QStringLiteral("x y@z")); })
        << b + "/service/#/api.startMeet?email=x%20y%40z&header=1&type=agent";
    QTest::newRow("meet") << Build([](const PZWebRoutes& r) { return r.startMeet(); })
                          << b + "/service/#/api.startMeet?header=1&type=agent";
    QTest::newRow("join") << Build([](const PZWebRoutes& r) { return r.joinMeet(QStringLiteral("123 456")); })
                          << b + "/service/#/api.joinMeet/123%20456?header=1&type=agent";
    // End and leave differ from the other routes: there is no slash after the # and no query at
    // the end.
    QTest::newRow("end") << Build([](const PZWebRoutes& r) { return r.endMeet(QStringLiteral("123456")); })
                         << b + "/service/#api.endMeet/123456";
    QTest::newRow("leave") << Build([](const PZWebRoutes& r) { return r.leaveMeet(QStringLiteral("123456")); })
                           << b + "/service/#api.leaveMeet/123456";
    // Here both the ? and the slashes are escaped, so the key "1?x=1/../" can neither open a query
    // nor step up in the path.
    QTest::newRow("leave key cannot add a query")
        << Build([](const PZWebRoutes& r) { return r.leaveMeet(QStringLiteral("1?x=1/../")); })
        << b + "/service/#api.leaveMeet/1%3Fx%3D1%2F..%2F";
}

void tst_WebRoutes::routes()
{
    QFETCH(Build, build);
    QFETCH(QString, expected);
    QCOMPARE(build(PZWebRoutes(QStringLiteral("http://127.0.0.1:8460"))), expected);
}

// The log form cuts everything from the ? on and replaces a meet key with "...", as 98765 in two
// rows. A board id is kept: /timeline/B1 stays readable in the log.
void tst_WebRoutes::logFormHidesQueriesAndKeys_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("chat") << "http://h/service/#/api.startChat?email=a%40b&header=1"
                          << "http://h/service/#/api.startChat";
    QTest::newRow("join") << "http://h/service/#/api.joinMeet/98765?header=1"
                          << "http://h/service/#/api.joinMeet/...";
    QTest::newRow("end") << "http://h/service/#api.endMeet/98765"
                         << "http://h/service/#api.endMeet/...";
    QTest::newRow("board") << "http://h/service/#/timeline/B1?type=agent"
                           << "http://h/service/#/timeline/B1";
}

void tst_WebRoutes::logFormHidesQueriesAndKeys()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(PZWebRoutes::logForm(url), expected);
}

// The rows cover two separate questions: whether the argument is a message at all, and which
// action it names. An unknown action in a proper JSON object is still valid, with the action None.
void tst_WebRoutes::postedMessages_data()
{
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("sessionKey");
    QTest::addColumn<int>("meetStatus");
    using A = PZWebPostMessage::Action;
    // Converts the action to int because the column is declared as int, and fixes the order of the
    // values, which must match the columns above.
    auto row = [](const char* name, const QVariant& arg, bool valid, A action, const QString& key, int status) {
        QTest::newRow(name) << arg << valid << int(action) << key << status;
    };
    // The five meet actions map to the statuses 0 to 4 in the order of these rows; any other
    // action gives -1.
    row("start", QStringLiteral(R"({"action":"start","session_key":"111"})"), true, A::Start, "111", 0);
    row("join", QStringLiteral(R"({"action":"join","session_key":"222"})"), true, A::Join, "222", 1);
    row("leave", QStringLiteral(R"({"action":"leave","session_key":"3"})"), true, A::Leave, "3", 2);
    row("end", QStringLiteral(R"({"action":"end"})"), true, A::End, QString(), 3);
    row("leave as ended", QStringLiteral(R"({"action":"leave_as_ended"})"), true, A::LeaveAsEnded, QString(), 4);
    // A key of the wrong type does not make the message invalid: the number 5 is not turned into
    // "5", the key just stays empty.
    row("key not a string", QStringLiteral(R"({"action":"join","session_key":5})"), true, A::Join, QString(), 1);
    row("case matters", QStringLiteral(R"({"action":"Start"})"), true, A::None, QString(), -1);
    row("unknown action", QStringLiteral(R"({"action":"dance"})"), true, A::None, QString(), -1);
    // A known action that has nothing to do with a meet, so it keeps its own value but has the
    // status -1.
    row("copy", QStringLiteral(R"({"action":"request_copy_text","text":"t"})"), true, A::RequestCopyText, QString(), -1);
    // Not JSON at all, and the next row is JSON but no object: both are refused as messages, even
    // though each contains the word start.
    row("plain text", QStringLiteral("start"), false, A::None, QString(), -1);
    row("json array", QStringLiteral(R"(["start"])"), false, A::None, QString(), -1);
    // A number from a page's script arrives as a double, so the argument is a QVariant and need
    // not hold a string.
    row("not a string", QVariant(42.0), false, A::None, QString(), -1);
}

void tst_WebRoutes::postedMessages()
{
    QFETCH(QVariant, argument);
    QFETCH(bool, valid);
    QFETCH(int, action);
    QFETCH(QString, sessionKey);
    QFETCH(int, meetStatus);
    const PZWebPostMessage m = PZWebPostMessage::parse(argument);
    QCOMPARE(m.isValid(), valid);
    QCOMPARE(int(m.action()), action);
    QCOMPARE(m.sessionKey(), sessionKey);
    // The status is worked out from the action alone, without the message, so an invalid message
    // gives -1 through its action None.
    QCOMPARE(PZWebPostMessage::meetStatus(m.action()), meetStatus);
}

void tst_WebRoutes::scriptLiteralsCannotEscape_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "abc"
                           << "'abc'";
    // Unescaped, the first quote would end the literal and the rest would run as code; with \'
    // before each quote the whole value stays text.
    QTest::newRow("quote") << "a'); alert(1); ('"
                           << R"('a\'); alert(1); (\'')";
    // The three characters a, backslash and quote become a\\\': the backslash is doubled and the
    // quote gets one of its own. Escaping only the quote would give a\\', where the two
    // backslashes cancel out and the quote ends the literal.
    QTest::newRow("backslash") << R"(a\')"
                               << R"('a\\\'')";
    QTest::newRow("line breaks") << QString::fromUtf8("a\nb\rc\u2028d") << R"('a\nb\rc\u2028d')";
}

void tst_WebRoutes::scriptLiteralsCannotEscape()
{
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(PZWebBridgeScript::scriptStringLiteral(value), literal);
    // The write script embeds the same literal, so its escaping is checked in place: for abc the
    // call ends in 'abc');.
    QCOMPARE(PZWebBridgeScript::storageWriteScript(value), "sessionStorage.setItem('appstatus', " + literal + ");");
}

// The scripts are compared letter by letter because the page listens for these exact event names
// and details; a changed name would break the link without any error on this side.
void tst_WebRoutes::eventScripts()
{
    QCOMPARE(PZWebBridgeScript::windowVisibilityScript(true),
             QStringLiteral("var evt = new CustomEvent('AgentWindowVisibility', { 'detail': 'show'});document.dispatchEvent(evt);"));
    QCOMPARE(PZWebBridgeScript::windowVisibilityScript(false),
             QStringLiteral("var evt = new CustomEvent('AgentWindowVisibility', { 'detail': 'hide'});document.dispatchEvent(evt);"));
    QCOMPARE(PZWebBridgeScript::nativeActionScript(QStringLiteral("showMention")),
             QStringLiteral("var evt = new CustomEvent('AgentNativeAction', { 'detail': 'showMention'});document.dispatchEvent(evt);"));
    // Without an action there is no event to send, so the result is an empty text and not an event
    // with an empty detail.
    QVERIFY(PZWebBridgeScript::nativeActionScript(QString()).isEmpty());
    QCOMPARE(PZWebBridgeScript::storageReadScript(), QStringLiteral("sessionStorage.getItem('appstatus');"));
    QCOMPARE(PZWebBridgeScript::redirectScript(QStringLiteral("http://h/service/#/timeline")),
             QStringLiteral("location.href='http://h/service/#/timeline'"));
}

void tst_WebRoutes::originOf_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");
    QTest::newRow("port") << "http://127.0.0.1:8460/service/#/x"
                          << "http://127.0.0.1:8460";
    // The host comes out in lower case and the port is left out, as 443 is the default of https.
    // Two spellings of one origin thus give the same text and can be compared as strings.
    QTest::newRow("default port") << "https://Example.org:443/a"
                                  << "https://example.org";
    QTest::newRow("other host, same port") << "http://localhost:8460/service/"
                                           << "http://localhost:8460";
    QTest::newRow("file") << "file:///tmp/x.html"
                          << "";
}

void tst_WebRoutes::originOf()
{
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QCOMPARE(PZWebPage::originOf(QUrl(url)), origin);
}

// What a lost window showed, to open it again: the binder of a route the
// client opens, whatever it encodes; nothing for any other page.
void tst_WebRoutes::boardIdOf_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("boardId");
    // Used only to build URLs, so the rows feed boardIdOf() with what the client itself opens and
    // follow any change in the route format.
    const PZWebRoutes routes(QStringLiteral("http://127.0.0.1:8080"));
    QTest::newRow("a binder") << routes.openBoard(QStringLiteral("B1")) << "B1";
    // A round trip: openBoard() writes a%2Fb%3Fc%23d, and the id has to come back decoded as
    // a/b?c#d.
    QTest::newRow("an id that needs encoding") << routes.openBoard(QStringLiteral("a/b?c#d")) << "a/b?c#d";
    // The sequence 12 is a path segment after the id and must not end up in it; in the to-do row
    // below, it stands in the query instead.
    QTest::newRow("one of its pages") << routes.openPageWithBoardId(QStringLiteral("B2"), 12) << "B2";
    QTest::newRow("its to-dos") << routes.openToDoWithBoardId(QStringLiteral("B3"), 5) << "B3";
    QTest::newRow("the timeline") << routes.openTimeline() << "";
    QTest::newRow("a meet") << routes.joinMeet(QStringLiteral("k1")) << "";
    // The part after the # looks just like a binder's route, but the page lies under /elsewhere/
    // and not /service/, so the fragment alone must not be enough.
    QTest::newRow("another site's page") << "http://127.0.0.1:9/elsewhere/#/timeline/B4"
                                         << "";
}

void tst_WebRoutes::boardIdOf()
{
    QFETCH(QString, url);
    QFETCH(QString, boardId);
    QCOMPARE(PZWebRoutes::boardIdOf(QUrl(url)), boardId);
}

// Starts a core application without a window system, which is enough because the tests only build
// and compare texts.
QTEST_GUILESS_MAIN(tst_WebRoutes)
#include "tst_WebRoutes.moc"
