// One session for the whole program, as a user meets it: signed in through
// the sign-in window, the web windows the popover opens (the timeline, a
// binder, a meet) show the user's content without asking again; signing out
// takes the session from them, and after signing in as another account they
// show that account's. The session is in no file, no log and no script's
// reach; a page that signs out signs the application out.
#include "PageInspector.h"
#include "Support/RoadFixture.h"
#include "Support/TestAccount.h"
#include "Support/WireClient.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

namespace {
const QString kDemoPassword = QStringLiteral("demo-pass-shared-session");
const QString kOtherEmail = QStringLiteral("kai.berg@ravelo.test");
const QString kOtherPassword = QStringLiteral("kai-pass-shared-session");
const QString kOtherBinder = QStringLiteral("Kai's notebook");
const QString kDemoBinder = QStringLiteral("Design review");
}  // namespace

class tst_SharedSession : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signInThroughTheSignInWindow();
    void timelineFromThePopoverIsSignedIn();
    void binderFromThePopoverIsSignedIn();
    void meetFromThePopoverIsSignedIn();
    void sessionIsInNoFileLogOrScript();
    void pageOnAnotherLocalPortGetsNoSession();
    void signingOutTakesTheSessionFromTheWebWindows();
    void anotherAccountSeesItsOwnContent();
    void pageSigningOutSignsTheApplicationOut();
    void sessionTheServiceEndsEndsInTheWebWindows();
    void noFileHoldsTheSessionAfterQuitting();

private:
    // The files of the run (the application's and the service's), but the SDK's own kept session, that hold `secret`; the count looked at in `files`.
    QStringList filesHolding(const QString& secret, int* files);
    // The popover's unnamed push buttons, left to right along the row of `y` (the toolbar or the status bar).
    QList<AccessibleNode> unnamedButtons(const Screen& popover, bool bottomRow);
    void signInAs(const QString& email, const QString& password);
    void logout();
    // The page whose address holds `urlPart` shows `drawn` (or what starts with it) and no sign-in form.
    void pageShows(const QString& urlPart, const QString& drawn, bool prefix = false);
    // The timeline's page, opened from the logo in the popover's toolbar.
    void openTimelinePage();
    // The SDK's kept session token (its own store); empty when none.
    QString keptToken();
    QString timelineNames();
    // What GET /service/session answers a page holding `token` in its cookie.
    int sessionTicketStatus(const QString& token);

    std::unique_ptr<PageInspector> m_page;
    QString m_otherId;
    QString m_chatId;
    QString m_demoToken;
    // The web windows' cookie while the demo account was signed in.
    QString m_webToken;
};

void tst_SharedSession::initTestCase()
{
    QVERIFY(startDesktop());
    QVERIFY(startService(kDemoPassword));
    const TestAccount other = TestAccount::create(m_control, kOtherEmail, kOtherPassword, "Kai", "Berg");
    QVERIFY(other.isValid());
    m_otherId = other.userId;
    QVERIFY(!m_control.result("driver.createBoard", {{"user_id", m_otherId}, {"name", kOtherBinder}}).value("board_id").toString().isEmpty());
    m_chatId = demoChatWith("ann.meyer@ravelo.test");
    QVERIFY(!m_chatId.isEmpty());

    const quint16 pages = startProgramWithInspector();
    QVERIFY(pages != 0);
    m_page = std::make_unique<PageInspector>(pages);
}

void tst_SharedSession::init()
{
    skipAfterAFailedStep();
}

void tst_SharedSession::cleanup()
{
    noteAFailedStep(QStringLiteral("shared-session-"));
}

void tst_SharedSession::cleanupTestCase()
{
    stopProgram();
}

QList<AccessibleNode> tst_SharedSession::unnamedButtons(const Screen& popover, bool bottomRow)
{
    const AccessibleNode options = find(popover, named("button menu", QStringLiteral("\u2699")));
    QList<AccessibleNode> buttons;
    for (const AccessibleNode& n : popover)
        if (n.role == "push button" && n.name.isEmpty() && n.isShowing() && n.extents.isValid())
            buttons.append(n);
    int rowY = options.extents.center().y();
    if (bottomRow)
        for (const AccessibleNode& b : buttons)
            rowY = qMax(rowY, b.extents.center().y());
    buttons.removeIf([rowY](const AccessibleNode& b) { return qAbs(b.extents.center().y() - rowY) > 8; });
    std::sort(buttons.begin(), buttons.end(), [](const AccessibleNode& a, const AccessibleNode& b) { return a.extents.left() < b.extents.left(); });
    return buttons;
}

void tst_SharedSession::signInAs(const QString& email, const QString& password)
{
    signInThroughTheWindow(email, password);
    if (QTest::currentTestFailed())
        return;
    // Signed in for the first time here, the application offers to set up the agent; not now.
    const Match setUpWindow = window("Remote Agent");
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, setUpWindow).path.isEmpty(); }, 20000);
    if (!find(nodes, setUpWindow).path.isEmpty()) {
        QVERIFY(clickWhenShown(named("push button", "Done")));
        nodes = waitForScreen([&](const Screen& s) { return find(s, setUpWindow).path.isEmpty(); });
        QVERIFY2(find(nodes, setUpWindow).path.isEmpty(), "the set-up window stayed");
    }
}

void tst_SharedSession::logout()
{
    const Screen question = askToLogout();
    QVERIFY2(!question.isEmpty(), "logout did not ask");
    const AccessibleNode confirm = find(question, named("push button", "Logout"));
    QVERIFY(!confirm.path.isEmpty());
    m_driver.click(confirm.extents.center());
}

void tst_SharedSession::pageShows(const QString& urlPart, const QString& drawn, bool prefix)
{
    QTRY_VERIFY_WITH_TIMEOUT(m_page->attach(urlPart), 30000);
    const QString now = QStringLiteral("window.raveloWebClient ? raveloWebClient.drawn : ''");
    QTRY_VERIFY_WITH_TIMEOUT(prefix ? m_page->text(now).startsWith(drawn) : m_page->text(now) == drawn, 30000);
    QVERIFY(m_page->evaluate("document.getElementById('signin') === null").toBool());
}

void tst_SharedSession::openTimelinePage()
{
    const Screen popover = popoverWindow(openPopover());
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    // The logo left of the options opens the timeline.
    const QList<AccessibleNode> toolbar = unnamedButtons(popover, false);
    QVERIFY2(!toolbar.isEmpty(), "no logo in the popover's toolbar");
    m_driver.click(toolbar.first().extents.center());
    pageShows("#/timeline?", "timeline");
}

QString tst_SharedSession::keptToken()
{
    QFile file(m_app->userDataFolder() + "/session.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("token").toString();
}

QString tst_SharedSession::timelineNames()
{
    return m_page->text("Array.prototype.map.call(document.querySelectorAll('#timeline .binder-name'), function (n) { return n.textContent; }).join('|')");
}

int tst_SharedSession::sessionTicketStatus(const QString& token)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_service->baseURL() + "/service/session"));
    request.setRawHeader("Cookie", "ravelo_session=" + token.toLatin1());
    QNetworkReply* reply = network.get(request);
    (void)QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

QStringList tst_SharedSession::filesHolding(const QString& secret, int* files)
{
    const QString kept = QFileInfo(m_app->userDataFolder() + "/session.json").absoluteFilePath();
    QStringList holding;
    *files = 0;
    for (QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        if (QFileInfo(path).absoluteFilePath() == kept || !file.open(QIODevice::ReadOnly))
            continue;
        ++*files;
        if (file.readAll().contains(secret.toLatin1()))
            holding << path;
    }
    return holding;
}

void tst_SharedSession::signInThroughTheSignInWindow()
{
    signInAs(kDemoEmail, m_service->demoPassword());
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents(m_demoId).contains("signed_in"), 30000);
    m_demoToken = keptToken();
    QVERIFY(!m_demoToken.isEmpty());
}

void tst_SharedSession::timelineFromThePopoverIsSignedIn()
{
    openTimelinePage();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(timelineNames().split('|').contains(kDemoBinder), qPrintable(timelineNames()));
    QVERIFY(!timelineNames().split('|').contains(kOtherBinder));
    QCOMPARE(m_page->text("document.getElementById('who').textContent"), QStringLiteral("Demo User"));
    // The page signed in to the application's own session, not one of its own.
    const QStringList events = connectionEvents(m_demoId);
    QVERIFY2(events.contains("resumed_web"), qPrintable(events.join(", ")));
    QCOMPARE(events.count("signed_in"), 1);
}

void tst_SharedSession::binderFromThePopoverIsSignedIn()
{
    const Screen popover = popoverWindow(openPopover());
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    const AccessibleNode row = find(popover, [](const AccessibleNode& n) { return n.role == "label" && n.name == "Ann" && n.isShowing(); });
    QVERIFY2(!row.path.isEmpty(), "no chat with Ann in the popover");
    m_driver.click(row.extents.center());
    pageShows("#/timeline/" + m_chatId, "binder:" + m_chatId);
    QVERIFY(m_page->evaluate("document.querySelectorAll('#feed li').length").toInt() > 0);
    QVERIFY(m_page->text("document.getElementById('members').textContent").contains("Ann"));
}

void tst_SharedSession::meetFromThePopoverIsSignedIn()
{
    const Screen popover = popoverWindow(openPopover());
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    // The status bar: upload, capture, record, meet.
    const QList<AccessibleNode> bar = unnamedButtons(popover, true);
    QCOMPARE(bar.size(), 4);
    m_driver.click(bar.last().extents.center());
    pageShows("api.startMeet", "meet:", true);
    QVERIFY(m_page->text("document.getElementById('roster').textContent").contains("Demo"));
    // The service has the user in the meet it started.
    const QString key = m_page->text("raveloWebClient.meetKey");
    QVERIFY(!key.isEmpty());
    const QStringList inRoster = rosterOf(key);
    QVERIFY2(inRoster.contains(m_demoId), qPrintable(inRoster.join(", ")));
}

void tst_SharedSession::sessionIsInNoFileLogOrScript()
{
    // The profile holds a token for the service's pages (never the session
    // itself: a cookie reaches every port of the host), for the service's
    // host only, out of the scripts' reach, for this run.
    const QJsonArray cookies = m_page->call("Network.getAllCookies").toObject().value("cookies").toArray();
    QJsonObject held;
    for (const QJsonValue& c : cookies) {
        QVERIFY(c.toObject().value("value").toString() != m_demoToken);
        if (c.toObject().value("name").toString() == "ravelo_session")
            held = c.toObject();
    }
    QVERIFY2(!held.isEmpty(), QJsonDocument(cookies).toJson().constData());
    m_webToken = held.value("value").toString();
    QVERIFY(!m_webToken.isEmpty());
    QCOMPARE(held.value("httpOnly").toBool(), true);
    QCOMPARE(held.value("session").toBool(), true);
    QCOMPARE(held.value("domain").toString(), QUrl(m_service->baseURL()).host());
    for (const QString& page : {QStringLiteral("#/timeline/"), QStringLiteral("api.startMeet")}) {
        QVERIFY(m_page->attach(page));
        const QString visible = m_page->text("document.cookie");
        QVERIFY2(!visible.contains(m_demoToken) && !visible.contains(m_webToken) && !visible.contains("ravelo_session"), qPrintable(visible));
        const QString stored = m_page->text("JSON.stringify(localStorage) + JSON.stringify(sessionStorage)");
        QVERIFY(!stored.contains(m_demoToken) && !stored.contains(m_webToken));
    }
    // No file the run wrote holds it (the log, the trace, the web profile's
    // folders), but the SDK's own kept session.
    int files = 0;
    const QStringList holding = filesHolding(m_demoToken, &files) + filesHolding(m_webToken, &files);
    QVERIFY(files > 0);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(", ")));
    QVERIFY(QDir(m_app->home() + "/.local/share/Ravelo/QtWebEngine").exists());
}

void tst_SharedSession::pageOnAnotherLocalPortGetsNoSession()
{
    // Another program on this computer, on a port of its own, under the
    // service's path: a web window sent there would hand it the profile's
    // cookie (a cookie knows no port). The web windows load only from the
    // service's own origin, so it gets no request at all.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    QByteArray head;
    int connections = 0;
    connect(&other, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = other.nextPendingConnection()) {
            ++connections;
            s->setParent(&other);
            connect(s, &QTcpSocket::readyRead, s, [&, s] {
                head += s->readAll();
                if (head.contains("\r\n\r\n"))
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            });
        }
    });
    QVERIFY(m_page->attach("#/timeline/"));
    m_page->evaluate(QStringLiteral("location.href = 'http://127.0.0.1:%1/service/elsewhere'; 1").arg(other.serverPort()));
    m_page->evaluate(QStringLiteral("fetch('http://127.0.0.1:%1/service/session', {credentials: 'include', mode: 'no-cors'})"
                                    ".catch(function () {}); 1")
                         .arg(other.serverPort()));
    // What the engine would send has had its time; the page is still the service's.
    QTest::qWait(3000);
    QVERIFY2(connections == 0 && head.isEmpty(), head.constData());
    QCOMPARE(m_page->text("location.port"), QString::number(m_service->port()));
}

void tst_SharedSession::signingOutTakesTheSessionFromTheWebWindows()
{
    logout();
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents(m_demoId).contains("logged_out"), 30000);
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, signInField("Password")).path.isEmpty(); });
    QVERIFY2(!find(nodes, signInField("Password")).path.isEmpty(), "the sign-in window did not return");
    // The web windows are gone, and the session with them.
    auto webWindow = [](const AccessibleNode& n) { return n.role == "web document"; };
    nodes = waitForScreen([&](const Screen& s) { return find(s, webWindow).path.isEmpty(); });
    QVERIFY2(find(nodes, webWindow).path.isEmpty(), "a web window stayed after signing out");
    WireClient page;
    QVERIFY(page.connectTo(m_service->port()));
    QCOMPARE(page.call("session.resume", {{"user_id", m_demoId}, {"token", m_demoToken}}).value("code").toInt(), 401);
    QCOMPARE(sessionTicketStatus(m_demoToken), 401);
    QCOMPARE(sessionTicketStatus(m_webToken), 401);
}

void tst_SharedSession::anotherAccountSeesItsOwnContent()
{
    signInAs(kOtherEmail, kOtherPassword);
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents(m_otherId).contains("signed_in"), 30000);
    openTimelinePage();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(timelineNames().split('|').contains(kOtherBinder), 10000);
    QVERIFY2(!timelineNames().split('|').contains(kDemoBinder), qPrintable(timelineNames()));
    QCOMPARE(m_page->text("document.getElementById('who').textContent"), QStringLiteral("Kai Berg"));
    QVERIFY(connectionEvents(m_otherId).contains("resumed_web"));
}

void tst_SharedSession::pageSigningOutSignsTheApplicationOut()
{
    QVERIFY(m_page->attach("#/timeline?"));
    QVERIFY(m_page->evaluate("!document.getElementById('signout').hidden").toBool());
    // What the click sets off closes the page: its answer may not come back.
    m_page->evaluate("document.getElementById('signout').click()");
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents(m_otherId).contains("logged_out"), 30000);
    // The application is not left in a dead session: it is signed out, as for a session the service ended.
    const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, signInField("Password")).path.isEmpty(); });
    QVERIFY2(!find(nodes, signInField("Password")).path.isEmpty(), "the application stayed signed in");
    QTRY_VERIFY_WITH_TIMEOUT(keptToken().isEmpty(), 10000);
}

void tst_SharedSession::sessionTheServiceEndsEndsInTheWebWindows()
{
    signInAs(kOtherEmail, kOtherPassword);
    openTimelinePage();
    if (QTest::currentTestFailed())
        return;
    const QString token = keptToken();
    QVERIFY(!token.isEmpty());
    // Ended elsewhere (signed out on another device, expired).
    QVERIFY(m_control.result("driver.revokeSessions", {{"user_id", m_otherId}}).value("revoked").toInt() >= 1);
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, signInField("Password")).path.isEmpty(); });
    QVERIFY2(!find(nodes, signInField("Password")).path.isEmpty(), "the application stayed signed in");
    auto webWindow = [](const AccessibleNode& n) { return n.role == "web document"; };
    nodes = waitForScreen([&](const Screen& s) { return find(s, webWindow).path.isEmpty(); });
    QVERIFY2(find(nodes, webWindow).path.isEmpty(), "a web window stayed after the session ended");
    QCOMPARE(sessionTicketStatus(token), 401);
}

void tst_SharedSession::noFileHoldsTheSessionAfterQuitting()
{
    // Signed in with a web window open, the application quits: what the
    // web profile writes on its way out holds no session either.
    signInAs(kDemoEmail, m_service->demoPassword());
    openTimelinePage();
    if (QTest::currentTestFailed())
        return;
    const QString token = keptToken();
    QVERIFY(!token.isEmpty());
    m_app->stop();
    int files = 0;
    const QStringList holding = filesHolding(token, &files);
    QVERIFY(files > 0);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(", ")));
}

QTEST_GUILESS_MAIN(tst_SharedSession)
#include "tst_SharedSession.moc"
