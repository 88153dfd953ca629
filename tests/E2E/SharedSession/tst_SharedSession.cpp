// One session for the whole program, as a user meets it: signed in through
// the sign-in window, the web windows the popover opens (the timeline, a
// binder, a meet) show the user's content without asking again; signing out
// takes the session from them, and after signing in as another account they
// show that account's. The session is in no file, no log and no script's
// reach; a page that signs out signs the application out.
#include "PageInspector.h"
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/RoadScreen.h"
#include "Support/Desktop/RoadSteps.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/RoadProgram.h"
#include "Support/ServiceProcess.h"
#include "Support/TestAccount.h"
#include "Support/WireClient.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
const QString kDemoEmail = QStringLiteral("demo@ravelo.test");
const QString kDemoPassword = QStringLiteral("demo-pass-shared-session");
const QString kOtherEmail = QStringLiteral("kai.berg@ravelo.test");
const QString kOtherPassword = QStringLiteral("kai-pass-shared-session");
const QString kOtherBinder = QStringLiteral("Kai's notebook");
const QString kDemoBinder = QStringLiteral("Design review");
const QString kAppName = QStringLiteral("Ravelo");
}  // namespace

class tst_SharedSession : public QObject {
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
    void signingOutTakesTheSessionFromTheWebWindows();
    void anotherAccountSeesItsOwnContent();
    void pageSigningOutSignsTheApplicationOut();
    void sessionTheServiceEndsEndsInTheWebWindows();
    void noFileHoldsTheSessionAfterQuitting();

private:
    // The files of the run (the application's and the service's), but the SDK's own kept session, that hold `secret`; the count looked at in `files`.
    QStringList filesHolding(const QString& secret, int* files);
    using Screen = QList<AccessibleNode>;
    Screen screen() { return m_screen->snapshot(); }
    Screen waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs = 30000)
    {
        return m_screen->waitFor(ready, timeoutMs);
    }
    static AccessibleNode find(const Screen& nodes, const RoadScreen::Match& match) { return RoadScreen::find(nodes, match); }
    static std::function<bool(const AccessibleNode&)> named(const QString& role, const QString& name)
    {
        return [role, name](const AccessibleNode& n) { return n.role == role && n.name == name; };
    }
    static std::function<bool(const AccessibleNode&)> signInField(const QString& placeholder)
    {
        return [placeholder](const AccessibleNode& n) { return n.role == "text" && n.description == placeholder; };
    }
    bool clickWhenShown(const RoadScreen::Match& match, int timeoutMs = 30000) { return m_screen->clickWhenShown(match, timeoutMs); }
    QRect trayIcon() { return m_screen->trayIcon(m_desktop.trayArea()); }
    Screen openPopover();
    // The popover's unnamed push buttons, left to right along the row of `y` (the toolbar or the status bar).
    QList<AccessibleNode> unnamedButtons(const Screen& popover, bool bottomRow);
    void signInAs(const QString& email, const QString& password);
    void logout();
    // The page whose address holds `urlPart` shows `drawn` (or what starts with it) and no sign-in form.
    void pageShows(const QString& urlPart, const QString& drawn, bool prefix = false);
    QStringList connectionEvents(const QString& userId);
    // The SDK's kept session token (its own store); empty when none.
    QString keptToken();
    QString timelineNames();
    // What GET /service/session answers a page holding `token` in its cookie.
    int sessionTicketStatus(const QString& token);

    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<RoadScreen> m_screen;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_control;
    std::unique_ptr<RoadProgram> m_app;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    std::unique_ptr<PageInspector> m_page;
    QString m_demoId;
    QString m_otherId;
    QString m_chatId;
    QString m_demoToken;
    RoadSteps m_steps;
};

void tst_SharedSession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    m_tree = std::make_unique<AccessibleTree>(m_desktop.busAddress());
    QVERIFY2(m_tree->connect(&error), qPrintable(error));
    m_screen = std::make_unique<RoadScreen>(*m_tree, m_driver, kAppName);
    m_notifications = std::make_unique<FakeNotificationServer>(
        QDBusConnection::connectToBus(m_desktop.busAddress(), QStringLiteral("notification-server")));
    QVERIFY(m_notifications->start());

    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service", kDemoPassword);
    QVERIFY(m_service->start());
    QVERIFY(m_control.connectTo(m_service->port()));
    m_demoId = m_control.result("driver.findUser", {{"email", kDemoEmail}}).value("user_id").toString();
    QVERIFY(!m_demoId.isEmpty());
    const TestAccount other = TestAccount::create(m_control, kOtherEmail, kOtherPassword, "Kai", "Berg");
    QVERIFY(other.isValid());
    m_otherId = other.userId;
    QVERIFY(!m_control.result("driver.createBoard", {{"user_id", m_otherId}, {"name", kOtherBinder}}).value("board_id").toString().isEmpty());
    const QString ann = m_control.result("driver.findUser", {{"email", "ann.meyer@ravelo.test"}}).value("user_id").toString();
    for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
        const QJsonObject board = value.toObject();
        const QJsonArray members = board.value("members").toArray();
        if (board.value("is_private").toBool() && members.size() == 2
            && std::any_of(members.begin(), members.end(), [&](const QJsonValue& m) { return m.toObject().value("user_id").toString() == ann || m.toObject().value("email").toString() == "ann.meyer@ravelo.test"; }))
            m_chatId = board.value("id").toString();
    }
    QVERIFY(!m_chatId.isEmpty());

    // The test's own look into the pages, on loopback only.
    m_app = std::make_unique<RoadProgram>(m_dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH, RoadProgram::Inspector::OnLoopback);
    QVERIFY(m_app->inspectorPort() != 0);
    m_page = std::make_unique<PageInspector>(m_app->inspectorPort());
    QVERIFY(m_app->start(m_service->baseURL()));
}

void tst_SharedSession::init()
{
    if (!m_steps.failedStep().isEmpty())
        QSKIP(qPrintable("an earlier step failed: " + m_steps.failedStep()));
}

void tst_SharedSession::cleanup()
{
    m_steps.noteFailure(m_driver, QStringLiteral("shared-session-"), [this] { return AccessibleTree::describe(screen()); });
}

void tst_SharedSession::cleanupTestCase()
{
    if (m_app)
        m_app->stop();
}

tst_SharedSession::Screen tst_SharedSession::openPopover()
{
    auto shown = [](const Screen& s) { return !find(s, named("button menu", QStringLiteral("\u2699"))).path.isEmpty(); };
    Screen nodes = screen();
    if (!shown(nodes)) {
        m_driver.click(trayIcon().center());
        nodes = waitForScreen(shown);
    }
    if (!shown(nodes))
        return {};
    return AccessibleTree::inWindow(nodes, find(nodes, named("button menu", QStringLiteral("\u2699"))).window);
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
    Screen nodes = waitForScreen([&](const Screen& s) {
        return !find(s, signInField("Email Address")).path.isEmpty() && !find(s, named("push button", "Log In")).path.isEmpty();
    });
    QVERIFY2(!find(nodes, signInField("Email Address")).path.isEmpty(), "no sign-in window");
    for (int attempt = 0; attempt < 3 && find(nodes, signInField("Email Address")).text != email; ++attempt) {
        m_driver.selectAllAndType(find(nodes, signInField("Email Address")).extents.center(), email);
        nodes = waitForScreen([&](const Screen& s) { return find(s, signInField("Email Address")).text == email; }, 5000);
    }
    QCOMPARE(find(nodes, signInField("Email Address")).text, email);
    m_driver.selectAllAndType(find(nodes, signInField("Password")).extents.center(), password);
    m_driver.click(find(nodes, named("push button", "Log In")).extents.center());
    nodes = waitForScreen([&](const Screen& s) { return find(s, signInField("Password")).path.isEmpty(); });
    QVERIFY2(find(nodes, signInField("Password")).path.isEmpty(), "the sign-in window stayed");
    // Signed in for the first time here, the application offers to set up the agent; not now.
    auto setUpWindow = [](const AccessibleNode& n) { return n.depth == 0 && n.name == "Remote Agent"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, setUpWindow).path.isEmpty(); }, 20000);
    if (!find(nodes, setUpWindow).path.isEmpty()) {
        QVERIFY(clickWhenShown(named("push button", "Done")));
        nodes = waitForScreen([&](const Screen& s) { return find(s, setUpWindow).path.isEmpty(); });
        QVERIFY2(find(nodes, setUpWindow).path.isEmpty(), "the set-up window stayed");
    }
}

void tst_SharedSession::logout()
{
    const Screen popover = openPopover();
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    m_driver.click(find(popover, named("button menu", QStringLiteral("\u2699"))).extents.center());
    QVERIFY2(clickWhenShown([](const AccessibleNode& n) { return n.role == "menu item" && n.name.startsWith("Logout"); }), "no Logout in the menu");
    auto question = [](const AccessibleNode& n) { return n.shownText() == "Do you want to logout?"; };
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, question).path.isEmpty(); });
    QVERIFY2(!find(nodes, question).path.isEmpty(), "logout did not ask");
    const Screen window = AccessibleTree::inWindow(nodes, find(nodes, question).window);
    const AccessibleNode confirm = find(window, named("push button", "Logout"));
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

QStringList tst_SharedSession::connectionEvents(const QString& userId)
{
    QStringList kinds;
    for (const QJsonValue& event : m_control.result("driver.connectionEvents", {{"user_id", userId}}).value("events").toArray())
        kinds << event.toObject().value("kind").toString();
    return kinds;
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
    const Screen popover = openPopover();
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    // The logo left of the options opens the timeline.
    const QList<AccessibleNode> toolbar = unnamedButtons(popover, false);
    QVERIFY2(!toolbar.isEmpty(), "no logo in the popover's toolbar");
    m_driver.click(toolbar.first().extents.center());
    pageShows("#/timeline?", "timeline");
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
    const Screen popover = openPopover();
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
    const Screen popover = openPopover();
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
    QStringList inRoster;
    for (const QJsonValue& r : m_control.result("driver.roster", {{"session_key", key}}).value("roster").toArray())
        inRoster << r.toObject().value("user_id").toString();
    QVERIFY2(inRoster.contains(m_demoId), qPrintable(inRoster.join(", ")));
}

void tst_SharedSession::sessionIsInNoFileLogOrScript()
{
    // The profile holds it, for the service's host only, out of the scripts' reach, for this run.
    const QJsonArray cookies = m_page->call("Network.getAllCookies").toObject().value("cookies").toArray();
    QJsonObject held;
    for (const QJsonValue& c : cookies)
        if (c.toObject().value("value").toString() == m_demoToken)
            held = c.toObject();
    QVERIFY2(!held.isEmpty(), QJsonDocument(cookies).toJson().constData());
    QCOMPARE(held.value("httpOnly").toBool(), true);
    QCOMPARE(held.value("session").toBool(), true);
    QCOMPARE(held.value("domain").toString(), QUrl(m_service->baseURL()).host());
    for (const QString& page : {QStringLiteral("#/timeline/"), QStringLiteral("api.startMeet")}) {
        QVERIFY(m_page->attach(page));
        const QString visible = m_page->text("document.cookie");
        QVERIFY2(!visible.contains(m_demoToken) && !visible.contains("ravelo_session"), qPrintable(visible));
        QVERIFY(!m_page->text("JSON.stringify(localStorage) + JSON.stringify(sessionStorage)").contains(m_demoToken));
    }
    // No file the run wrote holds it (the log, the trace, the web profile's
    // folders), but the SDK's own kept session.
    int files = 0;
    const QStringList holding = filesHolding(m_demoToken, &files);
    QVERIFY(files > 0);
    QVERIFY2(holding.isEmpty(), qPrintable(holding.join(", ")));
    QVERIFY(QDir(m_app->home() + "/.local/share/Ravelo/QtWebEngine").exists());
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
}

void tst_SharedSession::anotherAccountSeesItsOwnContent()
{
    signInAs(kOtherEmail, kOtherPassword);
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents(m_otherId).contains("signed_in"), 30000);
    const Screen popover = openPopover();
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    const QList<AccessibleNode> toolbar = unnamedButtons(popover, false);
    QVERIFY(!toolbar.isEmpty());
    m_driver.click(toolbar.first().extents.center());
    pageShows("#/timeline?", "timeline");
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
    const Screen popover = openPopover();
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    const QList<AccessibleNode> toolbar = unnamedButtons(popover, false);
    QVERIFY(!toolbar.isEmpty());
    m_driver.click(toolbar.first().extents.center());
    pageShows("#/timeline?", "timeline");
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
    const Screen popover = openPopover();
    QVERIFY2(!popover.isEmpty(), "the status item opened no popover");
    const QList<AccessibleNode> toolbar = unnamedButtons(popover, false);
    QVERIFY(!toolbar.isEmpty());
    m_driver.click(toolbar.first().extents.center());
    pageShows("#/timeline?", "timeline");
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
