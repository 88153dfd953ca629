// The web windows in their own process as a user meets them on a desktop,
// through the real program and the real local service: the search in a web
// window's toolbar lists the signed-in account's binders, opens one into the
// chat that matches inside it, and opens the one chosen in the page; a
// binder's member with a picture shows it in the search's row, not the
// default; a download running in a web window makes quitting ask first, and
// once it has ended quitting asks nothing; signing out while it runs asks
// the same, stops it and signs out; a web host killed mid-download leaves the
// program running, which says what went, removes the download's part folder
// and opens the window again; the web window's Clip Screen, Record Screen and
// Upload File reach the program, and a meet another member starts, accepted
// on the ring, runs in the host and ends there, the program hearing of both.
// Each test starts a program of its own,
// signed in, its timeline drawn in the web host.
#include "PageInspector.h"
#include "Support/AppProcess.h"
#include "Support/PrivateHome.h"
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/RoadScreen.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/ServiceProcess.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>

namespace {

const QString kDemoEmail = QStringLiteral("demo@ravelo.test");
const QString kDemoPassword = QStringLiteral("demo-pass-for-tests");
const QString kAppName = QStringLiteral("Ravelo");
const QString kSearched = QStringLiteral("Design review");
// Asked by quitting and by signing out while a transfer runs.
const QString kQuitQuestion = QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?");
const QString kSlowFile = QStringLiteral("slow.bin");
const QString kSaid = QStringLiteral("the design is final now");
const QString kPictured = QStringLiteral("Eva Novak");
const QString kPicturedEmail = QStringLiteral("eva.novak@ravelo.test");
const QString kPicturedBinder = QStringLiteral("Novak sketches");

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

}  // namespace

class tst_WebHostDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void toolbarSearchFindsTheAccountsBinder();
    void toolbarSearchShowsAMembersPicture();
    void quitAsksWhileAWebDownloadRuns();
    void signOutAsksAndStopsAWebDownload();
    void killedHostIsToldAndOpensAgain();
    void toolbarActionsReachTheProgram_data();
    void toolbarActionsReachTheProgram();
    void aMeetStartsAndEndsThroughTheHost();
    // Last: the account has over a thousand more binders from here on.
    void searchShowsWhatThePopoverShows();

private:
    using Screen = QList<AccessibleNode>;
    static AccessibleNode find(const Screen& nodes, const RoadScreen::Match& match) { return RoadScreen::find(nodes, match); }
    static bool isWebDocument(const AccessibleNode& n) { return n.role == QLatin1String("web document"); }
    Screen waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs = 30000)
    {
        return m_screen->waitFor(ready, timeoutMs);
    }
    // Picks `item` in the popover's options menu.
    bool chooseInOptions(const QString& item);
    bool askToQuit() { return chooseInOptions(QStringLiteral("Quit Ravelo")); }
    // The service sends `kSlowFile` slowly, about twenty seconds: long enough
    // for a test's steps to act while it runs on a loaded machine. Its bytes.
    QByteArray serveSlowFile();
    // Starts downloading it from the timeline's page and waits for its progress window.
    void startSlowDownload();
    static bool isSlowProgress(const AccessibleNode& n) { return n.name.contains(kSlowFile) && n.isShowing(); }
    QString downloadsFolder() const { return m_app->home() + "/Downloads"; }
    QString traceText() const;
    // The search field of the web window's toolbar.
    static AccessibleNode searchField(const Screen& s);
    // A window's number counts the nodes listed before it, which come and go
    // (a field's clear button): nodes are only ever compared within one screen.
    static int webWindow(const Screen& s) { return find(s, isWebDocument).window; }
    // Shown outside the web window (in the search's results), named `name`.
    static AccessibleNode inResults(const Screen& s, const std::function<bool(const QString&)>& name);
    // The button that opens `row`, a binder listed in the results, when it has one.
    static AccessibleNode openerOf(const Screen& s, const AccessibleNode& row);

    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<RoadScreen> m_screen;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_control;
    std::unique_ptr<AppProcess> m_app;
    // The test's program's web host, whose windows must be gone before the next test's.
    qint64 m_hostPid = 0;
    quint16 m_inspectorPort = 0;
    // Attached to the timeline's page.
    std::unique_ptr<PageInspector> m_page;
    QString m_demoId;
};

void tst_WebHostDesktop::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    m_tree = std::make_unique<AccessibleTree>(m_desktop.busAddress());
    QVERIFY2(m_tree->connect(&error), qPrintable(error));
    m_screen = std::make_unique<RoadScreen>(*m_tree, m_driver, kAppName);
    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service", kDemoPassword);
    QVERIFY(m_service->start());
    QVERIFY(m_control.connectTo(m_service->port()));
    m_demoId = m_control.result("driver.findUser", {{"email", kDemoEmail}}).value("user_id").toString();
    QVERIFY(!m_demoId.isEmpty());
    // A member's picture, green all over so its row shows whose it is, in a binder the key finds.
    const QString picturedId = m_control.result("driver.findUser", {{"email", kPicturedEmail}}).value("user_id").toString();
    QVERIFY(!picturedId.isEmpty());
    QImage green(96, 96, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(green.save(&buffer, "PNG"));
    QCOMPARE(m_control.call("driver.setPicture", {{"user_id", picturedId}, {"data", QString::fromLatin1(png.toBase64())}})
                 .value("code")
                 .toInt(),
             0);
    const QJsonObject made = m_control.call(
        "driver.createBoard", {{"user_id", m_demoId}, {"name", kPicturedBinder}, {"member_ids", QJsonArray{picturedId}}});
    QCOMPARE(made.value("code").toInt(), 0);
}

void tst_WebHostDesktop::init()
{
    // A program of the test's own: a test before it may have quit or signed out.
    m_app = std::make_unique<AppProcess>(m_dir.path() + "/app-" + QTest::currentTestFunction(), RAVELO_APP_PATH, TRACER_PATH);
    // A restored session opens the timeline, in the web host, at the start.
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kDemoPassword));
    // The agent's set-up window would stand over the web window whenever the
    // sign-in ends; these tests are about the web windows.
    QSettings(privateDefaultsFile(m_app->home()), QSettings::IniFormat).setValue(QStringLiteral("DisableAgent"), true);
    QProcessEnvironment env = m_app->environment(m_service->baseURL());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    m_inspectorPort = freePort();
    QVERIFY(m_inspectorPort != 0);
    // The test's own look into the pages, on loopback only.
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS",
               QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(m_inspectorPort));
    QVERIFY(m_app->start(env));
    const QString started = m_app->waitForTrace("the web host started", 30000);
    QVERIFY2(!started.isEmpty(), "the program started no web host");
    m_hostPid = QRegularExpression(QStringLiteral("the web host started: pid (\\d+)")).match(started).captured(1).toLongLong();
    QVERIFY(m_hostPid > 0);

    // Drawn, the page answers what the tests ask of it.
    m_page = std::make_unique<PageInspector>(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->attach("#/timeline?"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("timeline"), 30000);
}

void tst_WebHostDesktop::cleanup()
{
    m_page.reset();
    if (m_app)
        m_app->stop();
    m_app.reset();
    // The host goes with the program; its windows leave the desktop with it.
    auto hostGone = [this] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_hostPid));
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        const QByteArray line = stat.readAll();
        const qsizetype end = line.lastIndexOf(')');
        return end < 0 || line.mid(end + 2, 1) == "Z";
    };
    if (m_hostPid > 0)
        QVERIFY2(QTest::qWaitFor(hostGone, 30000), "the web host outlived its program");
    m_hostPid = 0;
}

QString tst_WebHostDesktop::traceText() const
{
    QFile file(m_app->traceFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

AccessibleNode tst_WebHostDesktop::searchField(const Screen& s)
{
    const AccessibleNode web = find(s, isWebDocument);
    if (web.path.isEmpty())
        return AccessibleNode();
    return find(AccessibleTree::inWindow(s, web.window), [](const AccessibleNode& n) {
        return n.role == "text" && n.description == QLatin1String("Search") && n.isShowing() && n.extents.isValid();
    });
}

AccessibleNode tst_WebHostDesktop::inResults(const Screen& s, const std::function<bool(const QString&)>& name)
{
    const int web = webWindow(s);
    return find(s, [&](const AccessibleNode& n) { return name(n.name) && n.window != web && n.isShowing() && n.extents.isValid(); });
}

AccessibleNode tst_WebHostDesktop::openerOf(const Screen& s, const AccessibleNode& row)
{
    if (row.path.isEmpty())
        return AccessibleNode();
    // In the row itself: the section's header above has a button of its own.
    return find(s, [&row](const AccessibleNode& n) {
        return n.role == "push button" && n.parent == row.parent && n.isShowing() && n.extents.isValid();
    });
}

bool tst_WebHostDesktop::chooseInOptions(const QString& item)
{
    auto menuButton = [](const AccessibleNode& n) { return n.role == "button menu" && n.name == QStringLiteral("\u2699"); };
    if (find(m_screen->snapshot(), menuButton).path.isEmpty())
        m_driver.click(m_screen->trayIcon(m_desktop.trayArea()).center());
    if (!m_screen->clickWhenShown(menuButton))
        return false;
    return m_screen->clickWhenShown([&item](const AccessibleNode& n) { return n.role == "menu item" && n.name == item; });
}

QByteArray tst_WebHostDesktop::serveSlowFile()
{
    QByteArray bytes(320 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QJsonObject set = m_control.call("driver.setClientFile", {{"name", kSlowFile}, {"data", QString::fromLatin1(bytes.toBase64())}, {"attachment_name", kSlowFile}, {"pause_ms", 1000}});
    if (set.value("code").toInt() != 0)
        return QByteArray();
    return bytes;
}

void tst_WebHostDesktop::startSlowDownload()
{
    QFile::remove(QDir(downloadsFolder()).filePath(kSlowFile));
    const QJsonValue clicked = m_page->evaluate("(function () { var a = document.createElement('a'); a.href = '/client/slow.bin';"
                                                " document.body.appendChild(a); a.click(); return true; })()");
    QVERIFY2(clicked.toBool(), "the page could not be asked to download");
    // Its progress window shows in the web host.
    const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, isSlowProgress).path.isEmpty(); }, 60000);
    QVERIFY2(!find(nodes, isSlowProgress).path.isEmpty(), qPrintable("no download under way:\n" + AccessibleTree::describe(nodes)));
}

void tst_WebHostDesktop::toolbarSearchFindsTheAccountsBinder()
{
    QString binderId;
    for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray())
        if (value.toObject().value("name").toString() == kSearched)
            binderId = value.toObject().value("id").toString();
    QVERIFY(!binderId.isEmpty());
    // A chat in it that the key matches too.
    const QJsonObject said = m_control.call(
        "driver.comment", {{"board_id", binderId}, {"user_id", "ann.meyer@ravelo.test"}, {"text", kSaid}});
    QCOMPARE(said.value("code").toInt(), 0);

    PageInspector& page = *m_page;
    Screen nodes = waitForScreen([&](const Screen& s) { return !searchField(s).path.isEmpty(); }, 60000);
    const AccessibleNode field = searchField(nodes);
    QVERIFY2(!field.path.isEmpty(), qPrintable("no search field in the web window:\n" + AccessibleTree::describe(nodes)));
    m_driver.click(field.extents.center());
    m_driver.type(QStringLiteral("design"));

    // Listed in the results under the field, outside the page.
    auto result = [](const Screen& s) { return inResults(s, [](const QString& name) { return name == kSearched; }); };
    nodes = waitForScreen([&](const Screen& s) { return !result(s).path.isEmpty(); });
    QVERIFY2(!result(nodes).path.isEmpty(),
             qPrintable("the web window's search lists no binder named Design review:\n" + AccessibleTree::describe(nodes)));

    // Opened in the results (once the service has listed it too), the binder lists the chat that matches inside it.
    nodes = waitForScreen([&](const Screen& s) { return !openerOf(s, result(s)).path.isEmpty(); });
    const AccessibleNode opener = openerOf(nodes, result(nodes));
    QVERIFY2(!opener.path.isEmpty(), qPrintable("the binder Design review cannot be opened:\n" + AccessibleTree::describe(nodes)));
    m_driver.click(opener.extents.center());
    auto chat = [](const Screen& s) { return inResults(s, [](const QString& name) { return name.contains(kSaid); }); };
    nodes = waitForScreen([&](const Screen& s) { return !chat(s).path.isEmpty(); });
    QVERIFY2(!chat(nodes).path.isEmpty(), qPrintable("the binder lists no matching chat:\n" + AccessibleTree::describe(nodes)));

    // Chosen, it opens in the page as in the program.
    nodes = waitForScreen([&](const Screen& s) { return !result(s).path.isEmpty(); });
    m_driver.click(result(nodes).extents.center());
    QVERIFY(!m_app->waitForTrace("timeline/" + binderId, 30000).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(page.text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("binder:") + binderId, 30000);
    QCOMPARE(page.text("document.getElementById('binder-name').textContent"), kSearched);
}

void tst_WebHostDesktop::toolbarSearchShowsAMembersPicture()
{
    Screen nodes = waitForScreen([&](const Screen& s) { return !searchField(s).path.isEmpty(); }, 60000);
    const AccessibleNode field = searchField(nodes);
    QVERIFY2(!field.path.isEmpty(), qPrintable("no search field in the web window:\n" + AccessibleTree::describe(nodes)));
    auto binder = [](const Screen& s) { return inResults(s, [](const QString& name) { return name == kPicturedBinder; }); };
    // The member listed under the binder's row (the contact of that name is above it).
    auto member = [&binder](const Screen& s) {
        const AccessibleNode row = binder(s);
        if (row.path.isEmpty())
            return AccessibleNode();
        return find(s, [&row](const AccessibleNode& n) {
            return n.name == kPictured && n.window == row.window && n.isShowing() && n.extents.isValid()
                && n.extents.top() > row.extents.bottom();
        });
    };
    // The green pixels in the picture's place, left of a name.
    auto greenBeside = [this](const AccessibleNode& name) {
        const QRect area(name.extents.left() - 48, name.extents.center().y() - 20, 48, 40);
        const QImage shot = m_driver.grab(area);
        int green = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                green += c.green() > 180 && c.red() < 80 && c.blue() < 80;
            }
        return green;
    };
    // An emptied field closes the results: the next key lists anew.
    auto closeResults = [&] {
        m_driver.click(field.extents.center());
        m_driver.key(QStringLiteral("ctrl+a"));
        m_driver.key(QStringLiteral("BackSpace"));
        nodes = waitForScreen([&](const Screen& s) { return binder(s).path.isEmpty(); });
        return binder(nodes).path.isEmpty();
    };
    // The program may still be fetching the picture: each search shows what it has then.
    QDeadlineTimer deadline(60000);
    int green = 0;
    while (!deadline.hasExpired()) {
        QVERIFY2(closeResults(), qPrintable("the results stay open:\n" + AccessibleTree::describe(nodes)));
        m_driver.type(QStringLiteral("novak"));
        nodes = waitForScreen([&](const Screen& s) { return !openerOf(s, binder(s)).path.isEmpty(); });
        QVERIFY2(!binder(nodes).path.isEmpty(),
                 qPrintable("the web window's search lists no binder Novak sketches:\n" + AccessibleTree::describe(nodes)));
        const AccessibleNode opener = openerOf(nodes, binder(nodes));
        QVERIFY2(!opener.path.isEmpty(), qPrintable("the binder Novak sketches cannot be opened:\n" + AccessibleTree::describe(nodes)));
        m_driver.click(opener.extents.center());
        nodes = waitForScreen([&](const Screen& s) { return !member(s).path.isEmpty(); });
        const AccessibleNode listed = member(nodes);
        QVERIFY2(!listed.path.isEmpty(), qPrintable("the binder lists no member Eva Novak:\n" + AccessibleTree::describe(nodes)));
        // Drawn once the row is shown.
        if (QTest::qWaitFor([&] { return (green = greenBeside(listed)) >= 100; }, 5000))
            break;
    }
    QVERIFY2(green >= 100, qPrintable(QStringLiteral("the member's row shows no picture (%1 green pixels)").arg(green)));
    // An emptied field closes the results again.
    QVERIFY2(closeResults(), qPrintable("the results stay open:\n" + AccessibleTree::describe(nodes)));
}

void tst_WebHostDesktop::quitAsksWhileAWebDownloadRuns()
{
    const QByteArray bytes = serveSlowFile();
    QVERIFY(!bytes.isEmpty());
    startSlowDownload();
    if (QTest::currentTestFailed())
        return;

    // While it runs, quitting asks first; the user keeps the program.
    QVERIFY2(askToQuit(), "no Quit in the popover's menu");
    auto question = [](const AccessibleNode& n) { return n.name == kQuitQuestion || n.text == kQuitQuestion; };
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, question).path.isEmpty(); });
    const AccessibleNode asked = find(nodes, question);
    QVERIFY2(!asked.path.isEmpty(), qPrintable("quitting asked nothing:\n" + AccessibleTree::describe(nodes)));
    QVERIFY(m_app->process().state() == QProcess::Running);
    // The question's own Cancel: the download's window has one too.
    const AccessibleNode keep = find(AccessibleTree::inWindow(nodes, asked.window),
                                     [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Cancel"; });
    QVERIFY2(!keep.path.isEmpty(), qPrintable("the question has no Cancel:\n" + AccessibleTree::describe(nodes)));
    m_driver.click(keep.extents.center());

    // The download lands whole and the web host says so; then quitting asks nothing.
    QFile landed(QDir(downloadsFolder()).filePath(kSlowFile));
    QTRY_VERIFY_WITH_TIMEOUT(landed.size() == bytes.size(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(traceText().contains("downloads running in the web host: 0"), 60000);
    QVERIFY(m_app->process().state() == QProcess::Running);
    QVERIFY2(askToQuit(), "no Quit in the popover's menu");
    QVERIFY2(m_app->process().waitForFinished(30000), "the program did not quit");
}

void tst_WebHostDesktop::signOutAsksAndStopsAWebDownload()
{
    const QByteArray bytes = serveSlowFile();
    QVERIFY(!bytes.isEmpty());
    startSlowDownload();
    if (QTest::currentTestFailed())
        return;
    auto loggedOut = [this] {
        int count = 0;
        for (const QJsonValue& event : m_control.result("driver.connectionEvents", {{"user_id", m_demoId}}).value("events").toArray())
            count += event.toObject().value("kind").toString() == QLatin1String("logged_out");
        return count;
    };
    const int loggedOutBefore = loggedOut();

    // While it runs, signing out asks what quitting asks, with its own button.
    auto question = [](const AccessibleNode& n) { return n.shownText() == kQuitQuestion; };
    auto button = [](const QString& name) { return [name](const AccessibleNode& n) { return n.role == "push button" && n.name == name; }; };
    // The question's window once it is asked; nothing when it never came.
    auto askToSignOut = [&] {
        if (!chooseInOptions(QStringLiteral("Logout")))
            return Screen();
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, question).path.isEmpty(); });
        const AccessibleNode asked = find(nodes, question);
        if (asked.path.isEmpty())
            qWarning("signing out asked nothing of the download:\n%s", qPrintable(AccessibleTree::describe(nodes)));
        return asked.path.isEmpty() ? Screen() : AccessibleTree::inWindow(nodes, asked.window);
    };
    Screen asked = askToSignOut();
    QVERIFY2(!asked.isEmpty(), "signing out did not ask");
    QVERIFY2(!find(asked, button("Logout")).path.isEmpty(), qPrintable("the question has no Logout:\n" + AccessibleTree::describe(asked)));
    const AccessibleNode cancel = find(asked, button("Cancel"));
    QVERIFY2(!cancel.path.isEmpty(), qPrintable("the question has no Cancel:\n" + AccessibleTree::describe(asked)));

    // Cancelled, it changes nothing: asked again, the download still runs and the user is still signed in.
    m_driver.click(cancel.extents.center());
    Screen nodes = waitForScreen([&](const Screen& s) { return find(s, question).path.isEmpty(); });
    QVERIFY2(find(nodes, question).path.isEmpty(), "the question stayed");
    QVERIFY2(!find(nodes, isSlowProgress).path.isEmpty(), qPrintable("the download's window went:\n" + AccessibleTree::describe(nodes)));
    asked = askToSignOut();
    QVERIFY2(!asked.isEmpty(), "signing out did not ask again");
    const AccessibleNode confirm = find(asked, button("Logout"));
    QVERIFY2(!confirm.path.isEmpty(), qPrintable("the question has no Logout:\n" + AccessibleTree::describe(asked)));
    // Nothing is stopped or signed out before the answer.
    QCOMPARE(loggedOut(), loggedOutBefore);
    QVERIFY(!traceText().contains("downloads running in the web host: 0"));
    m_driver.click(confirm.extents.center());

    // The download stops before the service has sent it all: the web host
    // counts none while the file is not whole.
    QTRY_VERIFY_WITH_TIMEOUT(traceText().contains("downloads running in the web host: 0"), 30000);
    QVERIFY2(QFileInfo(QDir(downloadsFolder()).filePath(kSlowFile)).size() < bytes.size(), "the download ran on to its end");
    // Signed out: the service hears it and the sign-in window is back.
    QTRY_VERIFY_WITH_TIMEOUT(loggedOut() > loggedOutBefore, 30000);
    auto password = [](const AccessibleNode& n) { return n.role == "text" && n.description == QLatin1String("Password"); };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, password).path.isEmpty(); });
    QVERIFY2(!find(nodes, password).path.isEmpty(), qPrintable("the sign-in window did not return:\n" + AccessibleTree::describe(nodes)));
    // The stopped download's window has gone, and the web host with the last of its windows.
    nodes = waitForScreen([&](const Screen& s) { return find(s, isSlowProgress).path.isEmpty(); });
    QVERIFY2(find(nodes, isSlowProgress).path.isEmpty(), qPrintable("the download's window stayed:\n" + AccessibleTree::describe(nodes)));
    QVERIFY(!m_app->waitForTrace("the web host ends with its last window", 30000).isEmpty());
    QVERIFY(m_app->process().state() == QProcess::Running);
}

void tst_WebHostDesktop::killedHostIsToldAndOpensAgain()
{
    const QByteArray bytes = serveSlowFile();
    QVERIFY(!bytes.isEmpty());
    startSlowDownload();
    if (QTest::currentTestFailed())
        return;
    auto partFolders = [this] {
        return QDir(downloadsFolder()).entryList({QStringLiteral(".ravelo-download-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    QVERIFY2(!partFolders().isEmpty(), "the download writes into no part folder");
    // The host has told the program of its window and its download.
    QTRY_VERIFY_WITH_TIMEOUT(traceText().contains("downloads running in the web host: 1"), 30000);

    QCOMPARE(::kill(pid_t(m_hostPid), SIGKILL), 0);
    // The program lives on and says what went: the timeline's window and the download.
    auto told = [](const AccessibleNode& n) { return n.shownText() == QLatin1String("The web windows closed unexpectedly"); };
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); });
    const AccessibleNode notice = find(nodes, told);
    QVERIFY2(!notice.path.isEmpty(), qPrintable("nobody was told:\n" + AccessibleTree::describe(nodes)));
    const Screen alert = AccessibleTree::inWindow(nodes, notice.window);
    auto says = [&alert](const QString& what) {
        return !find(alert, [&what](const AccessibleNode& n) { return n.shownText().contains(what); }).path.isEmpty();
    };
    QVERIFY2(says(QStringLiteral("Timeline")), qPrintable("the window lost is not named:\n" + AccessibleTree::describe(alert)));
    QVERIFY2(says(kSlowFile), qPrintable("the download lost is not named:\n" + AccessibleTree::describe(alert)));
    QVERIFY(m_app->process().state() == QProcess::Running);
    QVERIFY2(partFolders().isEmpty(), qPrintable("part folders left: " + partFolders().join(", ")));
    QVERIFY(!QFileInfo::exists(QDir(downloadsFolder()).filePath(kSlowFile)));

    // Opened again, the timeline shows in a new host.
    const AccessibleNode again = find(alert, [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Open Again"; });
    QVERIFY2(!again.path.isEmpty(), qPrintable("nothing offers to open it again:\n" + AccessibleTree::describe(alert)));
    m_driver.click(again.extents.center());
    QElapsedTimer waited;
    waited.start();
    qint64 next = 0;
    const QRegularExpression started(QStringLiteral("the web host started: pid (\\d+)"));
    while (!next && waited.elapsed() < 30000) {
        for (auto it = started.globalMatch(traceText()); it.hasNext();) {
            const qint64 pid = it.next().captured(1).toLongLong();
            if (pid != m_hostPid)
                next = pid;
        }
        if (!next)
            QTest::qWait(100);
    }
    QVERIFY2(next > 0, "no new web host was started");
    m_hostPid = next;
    m_page = std::make_unique<PageInspector>(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(m_page->attach("#/timeline?"), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(m_page->text("window.raveloWebClient ? raveloWebClient.drawn : ''"), QStringLiteral("timeline"), 30000);
}

void tst_WebHostDesktop::toolbarActionsReachTheProgram_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("heard");
    QTest::addColumn<QString>("then");
    QTest::newRow("Clip Screen") << "Clip Screen"
                                 << "PZAppDelegate::webContentWindowControllerClipRectangleScreen"
                                 << "PZClipScreenController::clipRectangleScreen";
    QTest::newRow("Record Screen") << "Record Screen"
                                   << "PZAppDelegate::webContentWindowControllerRecordScreen"
                                   << "PZAppDelegate::recordScreen";
    QTest::newRow("Upload File") << "Upload File"
                                 << "PZAppDelegate::webContentWindowControllerUploadFile"
                                 << "PZUploadLocalWindowController::uploadFile";
}

void tst_WebHostDesktop::toolbarActionsReachTheProgram()
{
    QFETCH(QString, button);
    QFETCH(QString, heard);
    QFETCH(QString, then);
    auto toolbarButton = [&button](const Screen& s) {
        const AccessibleNode web = find(s, isWebDocument);
        if (web.path.isEmpty())
            return AccessibleNode();
        return find(AccessibleTree::inWindow(s, web.window), [&button](const AccessibleNode& n) {
            return n.role == "push button" && n.name == button && n.isShowing() && n.extents.isValid();
        });
    };
    const Screen nodes = waitForScreen([&](const Screen& s) { return !toolbarButton(s).path.isEmpty(); }, 60000);
    const AccessibleNode pressed = toolbarButton(nodes);
    QVERIFY2(!pressed.path.isEmpty(), qPrintable("no " + button + " in the web window:\n" + AccessibleTree::describe(nodes)));
    QVERIFY(!traceText().contains(heard));
    m_driver.click(pressed.extents.center());
    // The program, not the host, hears it and starts what the button asks.
    QVERIFY2(!m_app->waitForTrace(heard, 30000).isEmpty(), qPrintable("the program did not hear " + button));
    QVERIFY2(!m_app->waitForTrace(then, 30000).isEmpty(), qPrintable("the program did not start " + then));
    QVERIFY(m_app->process().state() == QProcess::Running);
}

void tst_WebHostDesktop::aMeetStartsAndEndsThroughTheHost()
{
    const QString ann = m_control.result("driver.findUser", {{"email", "ann.meyer@ravelo.test"}}).value("user_id").toString();
    QVERIFY(!ann.isEmpty());
    const QString key = m_control.result("driver.startMeet", {{"user_id", ann}, {"name", "Quick question"}, {"member_ids", QJsonArray{m_demoId}}})
                            .value("session_key")
                            .toString();
    QVERIFY(!key.isEmpty());
    // Accepted on the ring, the meet opens in the host and the program hears it began.
    QVERIFY2(m_screen->clickWhenShown([](const AccessibleNode& n) { return n.role == "push button" && n.name == "Accept"; }),
             "no Accept on the ring");
    PageInspector meet(m_inspectorPort);
    QTRY_VERIFY_WITH_TIMEOUT(meet.attach("api.joinMeet/" + key), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(meet.text("window.raveloWebClient ? raveloWebClient.drawn : ''").startsWith("meet:" + key + ":"), 30000);
    QVERIFY2(!m_app->waitForTrace("PZAppDelegate::webContentManagerDidEnterMeet", 30000).isEmpty(), "the program did not hear the meet begin");
    QVERIFY(!traceText().contains("PZAppDelegate::webContentManagerDidLeaveMeet"));
    // Left in the page, it ends there and the program hears that too.
    meet.evaluate("raveloWebClient.leave(), true");
    QVERIFY2(!m_app->waitForTrace("PZAppDelegate::webContentManagerDidLeaveMeet", 30000).isEmpty(), "the program did not hear the meet end");
    QVERIFY(m_app->process().state() == QProcess::Running);
}

void tst_WebHostDesktop::searchShowsWhatThePopoverShows()
{
    const int many = 1100;
    for (int i = 0; i < many; ++i)
        QCOMPARE(m_control.call("driver.createBoard", {{"user_id", m_demoId}, {"name", QStringLiteral("Bulk binder %1").arg(i)}})
                     .value("code")
                     .toInt(),
                 0);
    // A program that starts with them all.
    cleanup();
    init();
    if (QTest::currentTestFailed())
        return;
    const QString header = QStringLiteral("Binders (%1)").arg(many);
    auto shownText = [](const QString& text) {
        return [text](const AccessibleNode& n) { return n.shownText() == text && n.isShowing() && n.extents.isValid(); };
    };
    auto typeInto = [&](const AccessibleNode& field, const QString& key) {
        m_driver.click(field.extents.center());
        m_driver.key(QStringLiteral("ctrl+a"));
        m_driver.key(QStringLiteral("BackSpace"));
        m_driver.type(key);
    };
    // The web window's search counts them all.
    Screen nodes = waitForScreen([&](const Screen& s) { return !searchField(s).path.isEmpty(); }, 60000);
    const AccessibleNode webField = searchField(nodes);
    QVERIFY2(!webField.path.isEmpty(), qPrintable("no search field in the web window:\n" + AccessibleTree::describe(nodes)));
    typeInto(webField, QStringLiteral("bulk"));
    nodes = waitForScreen([&](const Screen& s) { return !find(s, shownText(header)).path.isEmpty(); }, 60000);
    QVERIFY2(!find(nodes, shownText(header)).path.isEmpty(),
             qPrintable("the web window's search does not say " + header + ":\n" + AccessibleTree::describe(nodes)));
    // A key longer than any name ends its search as the popover's does.
    const QString longKey = QStringLiteral("bulk ") + QString(295, QLatin1Char('q'));
    const QString searching = QStringLiteral("Searching...");
    typeInto(webField, longKey);
    nodes = waitForScreen([&](const Screen& s) {
        return find(s, shownText(header)).path.isEmpty() && find(s, shownText(searching)).path.isEmpty();
    },
                          60000);
    QVERIFY2(find(nodes, shownText(searching)).path.isEmpty(),
             qPrintable("the web window's search stays at Searching...:\n" + AccessibleTree::describe(nodes)));

    // The popover's, the same.
    auto menuButton = [](const AccessibleNode& n) { return n.role == "button menu" && n.name == QStringLiteral("\u2699"); };
    m_driver.click(m_screen->trayIcon(m_desktop.trayArea()).center());
    nodes = waitForScreen([&](const Screen& s) { return !find(s, menuButton).path.isEmpty(); });
    const AccessibleNode menu = find(nodes, menuButton);
    QVERIFY2(!menu.path.isEmpty(), "the status item opened no popover");
    const AccessibleNode popoverField = find(AccessibleTree::inWindow(nodes, menu.window),
                                             [](const AccessibleNode& n) { return n.role == "text" && n.isShowing(); });
    QVERIFY2(!popoverField.path.isEmpty(), "the popover has no search field");
    typeInto(popoverField, QStringLiteral("bulk"));
    nodes = waitForScreen([&](const Screen& s) { return !find(s, shownText(header)).path.isEmpty(); }, 60000);
    QVERIFY2(!find(nodes, shownText(header)).path.isEmpty(),
             qPrintable("the popover's search does not say " + header + ":\n" + AccessibleTree::describe(nodes)));
    typeInto(popoverField, longKey);
    nodes = waitForScreen([&](const Screen& s) {
        return find(s, shownText(header)).path.isEmpty() && find(s, shownText(searching)).path.isEmpty();
    },
                          60000);
    QVERIFY2(find(nodes, shownText(searching)).path.isEmpty(),
             qPrintable("the popover's search stays at Searching...:\n" + AccessibleTree::describe(nodes)));
}

QTEST_GUILESS_MAIN(tst_WebHostDesktop)
#include "tst_WebHostDesktop.moc"
