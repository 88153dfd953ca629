// The main road as a user meets it: ravelo-service and ravelo as processes on
// a desktop of the test's own, driven through pointer and keyboard and read
// back from the screen, the accessibility tree, the session bus and the
// service's own records.
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/LauncherBadgeListener.h"
#include "Support/Desktop/RoadScreen.h"
#include "Support/Desktop/RoadSteps.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/RoadProgram.h"
#include "Support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kDemoEmail = QStringLiteral("demo@ravelo.test");
// The service process is started with this password, and signInWithTheDemoAccount reads it back
// through demoPassword(), so the two cannot drift apart.
const QString kDemoPassword = QStringLiteral("demo-pass-e2e");
const QString kAppName = QStringLiteral("Ravelo");
// Also the mark by which clipReachesBothBinders picks its own uploads out of everything the
// service holds, so no other upload may carry the same text.
const QString kClipComment = QStringLiteral("Clip for the review");
}  // namespace

// One long scenario cut into steps. Qt Test runs the private slots in the order they are declared,
// and each step starts from the state the one before it left: who is signed in, which window is
// up, what was stored in the members below. A step cannot be moved or run alone without breaking
// later ones, which is why init() skips the rest after a failure. Steps act through m_driver, read
// the result from screen snapshots, and check it against the service's records fetched through
// m_control.
class tst_MainRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void wrongPasswordIsRefused();
    void signInWithTheDemoAccount();
    void statusItemOpensTheTimeline();
    // Qt Test calls this before timelineRows and then runs that step once for each row added here,
    // with init() and cleanup() around each run.
    void timelineRows_data();
    void timelineRows();
    void dockBadgeCarriesTheTotal();
    void clipIntoTwoBinders();
    void clipReachesBothBinders();
    void commentByAnotherMemberNotifies();
    void commentReachesTheTimeline();
    void notificationClickOpensTheBinder();
    void logoutCanBeCancelled();
    void logoutAsksAndSignsOut();

private:
    using Screen = QList<AccessibleNode>;
    Screen screen() { return m_screen->snapshot(); }
    // The screen once `ready` holds for it, or the last one seen after `timeoutMs`.
    Screen waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs = 30000)
    {
        return m_screen->waitFor(ready, timeoutMs);
    }
    static bool holds(const Screen& nodes, const QString& role, const QString& name);
    // A miss comes back as a node with an empty path, so callers test `path` before they use the
    // extents or the parent.
    static AccessibleNode find(const Screen& nodes, const RoadScreen::Match& match) { return RoadScreen::find(nodes, match); }
    QStringList connectionEvents();
    // The demo user's binder of that name, or (no name) the chat with `member`.
    QString boardIdNamed(const QString& name, const QString& member = QString());
    // Like waitForScreen, returns the last screen seen even when the sign-in window never came, so
    // the callers look for the fields themselves.
    Screen signInWindow();
    // Logout from the popover's options menu; the question's window, or nothing when it never came.
    Screen askToLogout();
    // Types the demo e-mail and `password` into the sign-in window and presses "Log In".
    void typeSignIn(const QString& password);
    QRect trayIcon() { return m_screen->trayIcon(m_desktop.trayArea()); }
    static int iconInk(const QImage& image);
    static bool popoverShown(const Screen& nodes);
    // The fields are told apart by their accessible description, which holds the placeholder text.
    // It stays the same whatever has been typed, unlike the node's text.
    static std::function<bool(const AccessibleNode&)> signInField(const QString& placeholder)
    {
        return [placeholder](const AccessibleNode& n) { return n.role == "text" && n.description == placeholder; };
    }

    // Members are destroyed in reverse order of declaration: the application goes before the
    // service, both before the desktop, and this directory, which holds the home of each, goes
    // last. Keep new members in line with that.
    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<RoadScreen> m_screen;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_control;
    std::unique_ptr<RoadProgram> m_app;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    std::unique_ptr<LauncherBadgeListener> m_badge;
    QString m_demoId;
    // Darkest grey of the tray icon while signed out, taken in wrongPasswordIsRefused. Later steps
    // compare against it rather than against a fixed shade.
    int m_signedOutInk = 0;
    int m_soundsBeforeClip = 0;
    // The screen as statusItemOpensTheTimeline left it. timelineRows reads all its rows from this
    // one snapshot instead of taking a new one.
    Screen m_timeline;
    // Id and binder of the notification raised by commentByAnotherMemberNotifies, kept for the
    // step that clicks it. Zero means none has been seen.
    uint m_notified = 0;
    QString m_notifiedBoard;
    RoadSteps m_steps;
};

// The order matters: the desktop has to run before its bus address can be used, and the service
// before its port is known. The notification server and the badge listener are in place before the
// application starts, so nothing it sends early is missed.
void tst_MainRoad::initTestCase()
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
    m_badge = std::make_unique<LauncherBadgeListener>(m_desktop.busAddress());
    QVERIFY(m_badge->isListening());

    m_service = std::make_unique<ServiceProcess>(m_dir.path() + "/service", kDemoPassword);
    QVERIFY(m_service->start());
    QVERIFY(m_control.connectTo(m_service->port()));
    m_demoId = m_control.result("driver.findUser", {{"email", kDemoEmail}}).value("user_id").toString();
    QVERIFY(!m_demoId.isEmpty());

    m_app = std::make_unique<RoadProgram>(m_dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH);
    {
        // The clip hot key as the user would have set it in the preferences.
        QSettings defaults(m_app->home() + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
        defaults.setValue("clipScreen", "Ctrl+Alt+K");
    }
    QVERIFY(m_app->start(m_service->baseURL()));
}

void tst_MainRoad::init()
{
    // A skipped step does not count as failed, so the report shows the one step that broke instead
    // of a row of failures that follow from it. The same holds between the data rows of
    // timelineRows.
    if (!m_steps.failedStep().isEmpty())
        QSKIP(qPrintable("an earlier step failed: " + m_steps.failedStep()));
}

void tst_MainRoad::cleanup()
{
    // Runs after each step and each data row. The screen description is passed as a function, so
    // the accessibility tree need not be read unless the text is wanted.
    m_steps.noteFailure(m_driver, QString(), [this] { return AccessibleTree::describe(screen()); });
}

void tst_MainRoad::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase gave up early, and then the application may never
    // have been created.
    if (m_app)
        m_app->stop();
}

// Both role and name must match exactly; a label that merely contains the text does not count.
bool tst_MainRoad::holds(const Screen& nodes, const QString& role, const QString& name)
{
    return !AccessibleTree::select(nodes, [&](const AccessibleNode& n) {
                return n.role == role && n.name == name;
            }).isEmpty();
}

// Asks the service, not the screen, so a step can tell a real sign-in or logout from a window that
// only looks like one. The list covers the demo user alone and keeps the order of the service's
// answer.
QStringList tst_MainRoad::connectionEvents()
{
    QStringList kinds;
    const QJsonArray events = m_control.result("driver.connectionEvents", {{"user_id", m_demoId}}).value("events").toArray();
    for (const QJsonValue& event : events)
        kinds << event.toObject().value("kind").toString();
    return kinds;
}

tst_MainRoad::Screen tst_MainRoad::signInWindow()
{
    // All three parts must be there in the same snapshot. A half-built window, with the fields but
    // no button yet, is waited out.
    const Screen nodes = waitForScreen([&](const Screen& s) {
        return !find(s, signInField("Email Address")).path.isEmpty() && !find(s, signInField("Password")).path.isEmpty()
            && holds(s, "push button", "Log In");
    });
    return nodes;
}

void tst_MainRoad::typeSignIn(const QString& password)
{
    Screen nodes = signInWindow();
    const AccessibleNode email = find(nodes, signInField("Email Address"));
    const AccessibleNode secret = find(nodes, signInField("Password"));
    QVERIFY2(!email.path.isEmpty() && !secret.path.isEmpty(), "no sign-in window");
    // A window that is still settling may miss the first keys; a user would type again.
    for (int attempt = 0; attempt < 3 && find(nodes, signInField("Email Address")).text != kDemoEmail; ++attempt) {
        m_driver.selectAllAndType(email.extents.center(), kDemoEmail);
        nodes = waitForScreen([&](const Screen& s) { return find(s, signInField("Email Address")).text == kDemoEmail; }, 5000);
    }
    QCOMPARE(find(nodes, signInField("Email Address")).text, kDemoEmail);
    // Unlike the address, the password cannot be read back to see whether it arrived, so it is
    // typed once, after the address has shown that the window takes keys.
    m_driver.selectAllAndType(secret.extents.center(), password);
    // The password field tells no one what it holds.
    nodes = screen();
    QVERIFY(!find(nodes, signInField("Password")).text.contains(password));
    m_driver.click(find(nodes, [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Log In"; })
                       .extents.center());
}

void tst_MainRoad::wrongPasswordIsRefused()
{
    QVERIFY2(!find(signInWindow(), signInField("Password")).path.isEmpty(), "no sign-in window");
    // The baseline for the check at the end of this step: the service must have no event for the
    // demo user before the attempt, and still none after the refusal.
    QVERIFY(connectionEvents().isEmpty());
    // Signed out, the status item is drawn disabled.
    const QRect icon = trayIcon();
    QVERIFY2(icon.isValid(), "no icon in the tray");
    m_signedOutInk = iconInk(m_driver.grab(icon));

    typeSignIn(QStringLiteral("not-the-password"));
    // typeSignIn may have failed and returned early; going on would only bury its message under a
    // later one.
    if (QTest::currentTestFailed())
        return;
    const QString why = QStringLiteral("Incorrect email or password.");
    const Screen nodes = waitForScreen([&](const Screen& s) { return holds(s, "label", why); });
    QVERIFY2(holds(nodes, "label", why), "the sign-in window does not say why");
    // The form must still be there next to the message, since the next step types into the same
    // window.
    QVERIFY(!find(nodes, signInField("Password")).path.isEmpty());
    QVERIFY(connectionEvents().isEmpty());
}

void tst_MainRoad::signInWithTheDemoAccount()
{
    typeSignIn(m_service->demoPassword());
    if (QTest::currentTestFailed())
        return;
    // The service took a password sign-in of the demo account ...
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents().contains("signed_in"), 30000);
    // ... and the sign-in window is gone.
    Screen nodes = waitForScreen([&](const Screen& s) { return find(s, signInField("Password")).path.isEmpty(); });
    QVERIFY2(find(nodes, signInField("Password")).path.isEmpty(), "the sign-in window stayed");
    // This computer is no agent yet, so signing in offers to set one up.
    auto agentWindow = [](const AccessibleNode& n) { return n.depth == 0 && n.name == "Remote Agent"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, agentWindow).path.isEmpty(); });
    QVERIFY2(!find(nodes, agentWindow).path.isEmpty(), "no agent set-up window after signing in");
}

// The look of the icon: its darkest grey, 0 black to 255 white.
int tst_MainRoad::iconInk(const QImage& image)
{
    // Starts at white, so an empty image reads 255. One dark pixel is enough to set the result: an
    // icon of grey 200 with a single pixel of grey 40 gives 40. This makes the value independent
    // of how much of the area the icon fills.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

// The popover is recognised by its options button, whose name is the gear sign. This is the same
// button that askToLogout clicks.
bool tst_MainRoad::popoverShown(const Screen& nodes)
{
    return holds(nodes, "button menu", QStringLiteral("\u2699"));
}

void tst_MainRoad::statusItemOpensTheTimeline()
{
    const QRect icon = trayIcon();
    QVERIFY2(icon.isValid(), "no icon in the tray");
    // Signed out the icon was drawn faint; now it is drawn in full.
    QVERIFY2(m_signedOutInk > 100, qPrintable(QString::asprintf("signed-out icon ink %d", m_signedOutInk)));
    const int ink = iconInk(m_driver.grab(icon));
    // A margin of 50 keeps small drawing differences from passing for a change of state: with 160
    // signed out, 109 passes and 110 fails. The check above also fails when the signed-out reading
    // was never taken, because the member starts at 0.
    QVERIFY2(ink < m_signedOutInk - 50,
             qPrintable(QString::asprintf("signed in the icon is not drawn enabled (ink %d, signed out %d)", ink, m_signedOutInk)));

    Screen nodes = screen();
    // The popover may already be up, and then the icon is not clicked again.
    if (!popoverShown(nodes)) {
        m_driver.click(icon.center());
        nodes = waitForScreen([&](const Screen& s) { return popoverShown(s); });
    }
    QVERIFY2(popoverShown(nodes), "the status item opened no popover");
    m_timeline = nodes;

    // One row for each binder with unread activity, each invitation and each meet.
    int expected = 0;
    for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
        const QJsonObject board = value.toObject();
        // The terms are joined by || into one bool, so a binder adds at most 1 however many of
        // them hold. A chat with 3 unread adds 1, and a meet with nothing unread adds 1 too.
        expected += board.value("unread").toInt() > 0 || board.value("status").toInt() == 10 || board.value("is_meet").toBool();
    }
    QSet<int> rows;
    for (const AccessibleNode& n : nodes) {
        // A row is known by its size of 320 by 64. `parent` is an index into this very snapshot,
        // and it is negative where there is none, so it is tested before nodes.at() is called. The
        // set counts a row once although its title and its sentence are both labels with the same
        // parent.
        if (n.role == "label" && n.parent >= 0 && nodes.at(n.parent).extents.size() == QSize(320, 64))
            rows.insert(n.parent);
    }
    QCOMPARE(rows.size(), expected);
}

void tst_MainRoad::timelineRows_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<bool>("badge");
    // The demo account's binders with unread activity, invitations and meets.
    QTest::newRow("invitation") << "Partner workshop"
                                << "Eva invited Demo to join this topic." << true;
    QTest::newRow("chat") << "Ann"
                          << "Ann: Great, I'll bring the prints." << true;
    // A chat is titled after the other member, whatever name it was given.
    QTest::newRow("chat with a name") << QStringLiteral("Chlo\u00e9")
                                      << QStringLiteral("Chlo\u00e9: Flights to Lyon are booked for the 12th.") << true;
    // The meet has its row but no badge, so this entry also checks that the badge is absent where
    // it should be.
    QTest::newRow("meet") << "Weekly sync"
                          << "Host: David" << false;
}

void tst_MainRoad::timelineRows()
{
    QFETCH(QString, title);
    QFETCH(QString, sentence);
    QFETCH(bool, badge);
    const AccessibleNode titleLabel = find(m_timeline, [&](const AccessibleNode& n) { return n.role == "label" && n.name == title; });
    QVERIFY2(!titleLabel.path.isEmpty(), qPrintable("no row titled " + title));
    // The row is the title's parent; the sentence and the badge are in it.
    const Screen row = AccessibleTree::select(m_timeline, [&](const AccessibleNode& n) { return n.parent == titleLabel.parent; });
    QVERIFY2(holds(row, "label", sentence), qPrintable("the row of " + title + " does not read: " + sentence));
    const AccessibleNode badgeView = find(row, [&](const AccessibleNode& n) {
        // The badge has no name to search for, so it is picked by its size: a filler less than 40
        // wide and less than 20 high.
        return n.role == "filler" && n.extents.width() < 40 && n.extents.height() < 20;
    });
    QCOMPARE(!badgeView.path.isEmpty(), badge);
    if (badge) {
        // The red count badge.
        const QImage pixels = m_driver.grab(badgeView.extents);
        int red = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QColor c = pixels.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        }
        // More than a quarter of the pixels must be red, which leaves room for the digits and the
        // edges. A badge of 20 by 16 has 320 pixels and needs at least 81 red ones.
        QVERIFY2(red > pixels.width() * pixels.height() / 4, qPrintable("no red badge on " + title));
    }
}

void tst_MainRoad::dockBadgeCarriesTheTotal()
{
    // What the service counts as unread for the demo user: each invitation
    // once, every other binder's unread feeds, meets apart.
    qint64 total = 0;
    for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
        const QJsonObject board = value.toObject();
        if (board.value("is_meet").toBool())
            continue;
        // Unlike the row count in statusItemOpensTheTimeline, this adds up the unread feeds
        // themselves. An invitation, a chat with 3 unread and a meet with 2 unread give 1 + 3 = 4.
        total += board.value("status").toInt() == 10 ? 1 : board.value("unread").toInt();
    }
    // With a total of zero the comparison below could hold before the application had sent any
    // badge at all.
    QVERIFY(total > 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_badge->current().count, total, 20000);
    QVERIFY(m_badge->current().visible);
    QCOMPARE(m_badge->current().applicationId, QStringLiteral("application://ravelo.desktop"));
}

QString tst_MainRoad::boardIdNamed(const QString& name, const QString& member)
{
    for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
        const QJsonObject board = value.toObject();
        // With a name given, `member` is not looked at. Without one, the match is a private binder
        // of exactly two members, either of whom has that e-mail address, since the order of the
        // members is not relied on. The first match wins, and an empty string means there is none.
        if (!name.isEmpty() && board.value("name").toString() == name)
            return board.value("id").toString();
        if (name.isEmpty() && board.value("is_private").toBool()) {
            const QJsonArray members = board.value("members").toArray();
            if (members.size() == 2 && (members.at(0).toObject().value("email").toString() == member || members.at(1).toObject().value("email").toString() == member))
                return board.value("id").toString();
        }
    }
    return QString();
}

void tst_MainRoad::clipIntoTwoBinders()
{
    // A click on the empty desktop puts the popover away first.
    m_driver.click(QPoint(960, 900));
    QVERIFY2(!popoverShown(waitForScreen([](const Screen& s) { return !popoverShown(s); })), "the popover stayed");
    // Taken before the clip starts, because clipReachesBothBinders counts the sounds from here on.
    m_soundsBeforeClip = m_desktop.sound().playedSounds();
    // The user set the clip hot key in the preferences (the defaults file written before the start).
    m_driver.key(QStringLiteral("ctrl+alt+k"));
    auto areaButton = [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Clip Screen Area"; };
    Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, areaButton).path.isEmpty(); });
    QVERIFY2(!find(nodes, areaButton).path.isEmpty(), "the clip hot key showed no clip toolbar");
    m_driver.click(find(nodes, areaButton).extents.center());

    auto saveWindow = [](const AccessibleNode& n) { return n.depth == 0 && n.name == "Save to Binder"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, saveWindow).path.isEmpty(); });
    QVERIFY2(!find(nodes, saveWindow).path.isEmpty(), "the clip opened no save-to-binder window");
    const int window = find(nodes, saveWindow).window;
    // Looks the window up afresh in whatever snapshot it is given, so it can be used inside the
    // waits. Searching only there keeps equal names elsewhere, such as the same chat titles in the
    // timeline, from being clicked.
    auto inSaveWindow = [&](const Screen& s) { return AccessibleTree::inWindow(s, find(s, saveWindow).window); };
    const AccessibleNode comment = find(AccessibleTree::inWindow(nodes, window), [](const AccessibleNode& n) { return n.role == "text"; });
    QVERIFY2(!comment.path.isEmpty(), "no comment field");
    m_driver.click(comment.extents.center());
    m_driver.type(kClipComment);
    // Waits until the field reports the whole comment before going on, as pressing Continue
    // earlier could cut it short.
    nodes = waitForScreen([&](const Screen& s) {
        return !find(inSaveWindow(s), [](const AccessibleNode& n) { return n.text == kClipComment; }).path.isEmpty();
    },
                          10000);
    QVERIFY2(!find(inSaveWindow(nodes), [](const AccessibleNode& n) { return n.text == kClipComment; }).path.isEmpty(),
             "the comment did not arrive in its field");
    m_driver.click(find(inSaveWindow(nodes), [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Continue"; })
                       .extents.center());

    // Two of the chats in the timeline, picked by their titles.
    const QStringList picks{QStringLiteral("Ann"), QStringLiteral("Chlo\u00e9")};
    for (const QString& title : picks) {
        // An entry without a valid rectangle has no place on the screen to click, so the wait goes
        // on until the entry has been laid out.
        auto row = [&](const AccessibleNode& n) { return n.name == title && n.extents.isValid(); };
        nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), row).path.isEmpty(); });
        QVERIFY2(!find(inSaveWindow(nodes), row).path.isEmpty(), qPrintable("the binder list has no " + title));
        m_driver.click(find(inSaveWindow(nodes), row).extents.center());
    }
    auto save = [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Save"; };
    QVERIFY2(!find(inSaveWindow(nodes), save).path.isEmpty(), "no Save button");
    m_driver.click(find(inSaveWindow(nodes), save).extents.center());
    // The closed window only shows that the choice was taken. Whether the pictures arrived is left
    // to the next step.
    nodes = waitForScreen([&](const Screen& s) { return find(s, saveWindow).path.isEmpty(); });
    QVERIFY2(find(nodes, saveWindow).path.isEmpty(), "the save-to-binder window stayed");
}

void tst_MainRoad::clipReachesBothBinders()
{
    // The same two chats that were picked as "Ann" and "Chloé". The second is stored under the
    // name "Travel plans" but shown under its other member's name, so here it is looked up by the
    // stored name.
    const QStringList boards{boardIdNamed(QString(), "ann.meyer@ravelo.test"), boardIdNamed("Travel plans")};
    QVERIFY(!boards.contains(QString()));
    // The service holds the picture once in each chosen binder, with the comment.
    QJsonArray mine;
    // The lambda is called on the spot and runs anew at each poll, for up to a minute. The count
    // must be exactly 2, so a picture missing or sent twice keeps the check from passing.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Emptied on each poll; otherwise one upload found first and two found next would add
            // up to 3 and never match.
            mine = QJsonArray();
            for (const QJsonValue& v : m_control.result("driver.uploads").value("uploads").toArray()) {
                if (v.toObject().value("comment").toString() == kClipComment)
                    mine.append(v);
            }
            return mine.size() == 2;
        }(),
        60000);
    QStringList where;
    for (const QJsonValue& v : mine) {
        const QJsonObject upload = v.toObject();
        where << upload.value("board_id").toString();
        QCOMPARE(upload.value("user_id").toString(), m_demoId);
        QVERIFY(upload.value("width").toInt() > 0 && upload.value("height").toInt() > 0);
    }
    where.sort();
    QStringList expected = boards;
    // The uploads may finish in either order, so both lists are sorted before they are compared.
    // Two pictures in the same binder would still differ from the two expected ids.
    expected.sort();
    QCOMPARE(where, expected);
    // The progress windows close once done.
    const Screen nodes = waitForScreen([&](const Screen& s) {
        return find(s, [](const AccessibleNode& n) { return n.role == "progress bar"; }).path.isEmpty();
    });
    QVERIFY2(find(nodes, [](const AccessibleNode& n) { return n.role == "progress bar"; }).path.isEmpty(),
             "a progress window stayed");
    // The clip sound, then the upload's.
    QTRY_VERIFY_WITH_TIMEOUT(m_desktop.sound().playedSounds() >= m_soundsBeforeClip + 2, 20000);

    // Both chats' rows in the timeline now tell of the picture.
    Screen timeline = screen();
    if (!popoverShown(timeline)) {
        m_driver.click(trayIcon().center());
        timeline = waitForScreen([&](const Screen& s) { return popoverShown(s); });
    }
    QVERIFY2(popoverShown(timeline), "the status item opened no popover");
    // Gives the other labels of the row with that title, or an empty list when there is no such
    // row. The failure message below prints the same list, so it shows what the row said instead.
    auto rowSays = [](const Screen& nodes, const QString& title) {
        const AccessibleNode titleLabel = find(nodes, [&](const AccessibleNode& n) { return n.role == "label" && n.name == title; });
        QStringList texts;
        for (const AccessibleNode& n : nodes) {
            if (!titleLabel.path.isEmpty() && n.parent == titleLabel.parent && n.role == "label" && n.name != title)
                texts << n.name;
        }
        return texts;
    };
    auto toldOfThePicture = [&](const Screen& nodes, const QString& title) {
        for (const QString& text : rowSays(nodes, title)) {
            // Only the start of the sentence is compared; the rest of the picture's name is left
            // open.
            if (text.startsWith(QStringLiteral("Demo added a photo \"Screen shot ")))
                return true;
        }
        return false;
    };
    const QStringList titles{QStringLiteral("Ann"), QStringLiteral("Chlo\u00e9")};
    // Both rows must tell of the picture in the same snapshot, because the loop below judges them
    // from that one.
    timeline = waitForScreen([&](const Screen& nodes) {
        return toldOfThePicture(nodes, titles.at(0)) && toldOfThePicture(nodes, titles.at(1));
    });
    for (const QString& title : titles)
        QVERIFY2(toldOfThePicture(timeline, title),
                 qPrintable("the row of " + title + " reads: " + rowSays(timeline, title).join(" | ")));
}

void tst_MainRoad::commentByAnotherMemberNotifies()
{
    const QString ann = m_control.result("driver.findUser", {{"email", "ann.meyer@ravelo.test"}}).value("user_id").toString();
    QString design;
    for (const QJsonValue& value : m_control.result("driver.boards", {{"user_id", m_demoId}}).value("boards").toArray()) {
        if (value.toObject().value("name").toString() == "Design review")
            design = value.toObject().value("id").toString();
    }
    QVERIFY(!ann.isEmpty() && !design.isEmpty());
    // Counted before the comment is posted, so a notification that comes at once is still seen as
    // new.
    const qsizetype before = m_notifications->shown().size();
    const QJsonObject posted = m_control.call("driver.comment", {{"board_id", design}, {"user_id", ann}, {"text", "Shall we ship it?"}});
    QCOMPARE(posted.value("code").toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_notifications->shown().size() > before, 30000);
    const FakeNotificationServer::Shown shown = m_notifications->last();
    QCOMPARE(shown.body, QStringLiteral("Ann Meyer commented in Design review"));
    // Without this action a click on the notification would have nothing to invoke;
    // notificationClickOpensTheBinder relies on it.
    QVERIFY(shown.actions.contains("default"));
    m_notified = shown.id;
    m_notifiedBoard = design;
}

void tst_MainRoad::commentReachesTheTimeline()
{
    Screen nodes = screen();
    if (!popoverShown(nodes)) {
        m_driver.click(trayIcon().center());
        nodes = waitForScreen([&](const Screen& s) { return popoverShown(s); });
    }
    QVERIFY2(popoverShown(nodes), "the status item opened no popover");
    // The binder had nothing unread; now it has a row with the comment.
    auto sentence = [](const AccessibleNode& n) { return n.role == "label" && n.name == "Ann: Shall we ship it?"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, sentence).path.isEmpty(); });
    const AccessibleNode line = find(nodes, sentence);
    QVERIFY2(!line.path.isEmpty(), "the timeline has no row for the comment");
    const Screen row = AccessibleTree::select(nodes, [&](const AccessibleNode& n) { return n.parent == line.parent; });
    QVERIFY(holds(row, "label", "Design review"));
}

void tst_MainRoad::notificationClickOpensTheBinder()
{
    QVERIFY(m_notified != 0);
    auto webWindow = [](const AccessibleNode& n) { return n.role == "web document"; };
    // A web window left over from earlier would satisfy the wait below at once, and the click
    // would prove nothing.
    QVERIFY2(find(screen(), webWindow).path.isEmpty(), "a web window was open before the click");
    // What a notification server sends when the user clicks the notification.
    m_notifications->invokeAction(m_notified, "default");
    const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, webWindow).path.isEmpty(); }, 40000);
    QVERIFY2(!find(nodes, webWindow).path.isEmpty(), "the click opened no web window");
    // The web engine keeps its page from the accessibility bus; the route it was given names the binder.
    QVERIFY(!m_app->waitForTrace("timeline/" + m_notifiedBoard).isEmpty());
}

// Opens the popover if need be, then goes through the options menu to the question. It makes no
// checks of its own: any stage that does not appear ends in an empty screen, which the calling
// step reports.
tst_MainRoad::Screen tst_MainRoad::askToLogout()
{
    Screen nodes = screen();
    if (!popoverShown(nodes)) {
        m_driver.click(trayIcon().center());
        nodes = waitForScreen([&](const Screen& s) { return popoverShown(s); });
    }
    const AccessibleNode options = find(nodes, [](const AccessibleNode& n) { return n.role == "button menu"; });
    if (options.path.isEmpty())
        return {};
    m_driver.click(options.extents.center());
    auto logoutItem = [](const AccessibleNode& n) { return n.role == "menu item" && n.name == "Logout"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, logoutItem).path.isEmpty(); });
    if (find(nodes, logoutItem).path.isEmpty())
        return {};
    m_driver.click(find(nodes, logoutItem).extents.center());
    auto question = [](const AccessibleNode& n) { return n.shownText() == "Do you want to logout?"; };
    nodes = waitForScreen([&](const Screen& s) { return !find(s, question).path.isEmpty(); });
    // Only the nodes of the question's own window are returned, so a caller looking for "Logout"
    // or "Cancel" cannot hit a button of the same name in another window.
    return find(nodes, question).path.isEmpty() ? Screen() : AccessibleTree::inWindow(nodes, find(nodes, question).window);
}

void tst_MainRoad::logoutCanBeCancelled()
{
    const Screen question = askToLogout();
    QVERIFY2(!question.isEmpty(), "logout did not ask");
    const AccessibleNode cancel = find(question, [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Cancel"; });
    QVERIFY2(!cancel.path.isEmpty(), "the question has no Cancel button");
    m_driver.click(cancel.extents.center());
    const Screen nodes = waitForScreen([&](const Screen& s) {
        // The question is followed by the path of its Cancel button rather than by the name, so a
        // Cancel button in some other window does not make it look as if it were still open.
        return find(s, [&](const AccessibleNode& n) { return n.path == cancel.path; }).path.isEmpty();
    });
    QVERIFY2(find(nodes, [&](const AccessibleNode& n) { return n.path == cancel.path; }).path.isEmpty(), "the question stayed");
    // Still signed in: no sign-in window; the next step finds the service still signed in too.
    QVERIFY(find(screen(), signInField("Password")).path.isEmpty());
}

void tst_MainRoad::logoutAsksAndSignsOut()
{
    // The question comes first, and nothing is logged out before it is answered.
    Screen nodes = askToLogout();
    QVERIFY2(!nodes.isEmpty(), "logout did not ask");
    // This covers the cancelled question of the step before as well, since a logout it had caused
    // would be in the list by now.
    QVERIFY(!connectionEvents().contains("logged_out"));
    const AccessibleNode confirm = find(nodes, [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Logout"; });
    QVERIFY2(!confirm.path.isEmpty(), "the question has no Logout button");
    m_driver.click(confirm.extents.center());

    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents().contains("logged_out"), 30000);
    nodes = waitForScreen([&](const Screen& s) { return !find(s, signInField("Password")).path.isEmpty(); });
    QVERIFY2(!find(nodes, signInField("Password")).path.isEmpty(), "the sign-in window did not return");
    // dockBadgeCarriesTheTotal saw a count above zero, so reaching zero here means that the
    // application has cleared it.
    QTRY_COMPARE_WITH_TIMEOUT(m_badge->current().count, qint64(0), 20000);
    QVERIFY(!m_badge->current().visible);

    // The icon is drawn disabled again and opens nothing.
    const QRect icon = trayIcon();
    // Ten shades of tolerance against the first signed-out reading: with 160 then, 150 or lighter
    // passes now. It polls because the icon may be redrawn a little after the sign-in window
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(iconInk(m_driver.grab(icon)) >= m_signedOutInk - 10, 20000);
    // Once the click has reached the status item (it tells its delegate of every click) the popover would be up.
    const int clicks = m_app->traceCount("statusItemPopupMouseClick");
    m_driver.click(icon.center());
    // A missing popover proves something only once the click has been handled. Waiting for the
    // trace count to rise past the value taken before the click rules out looking too early.
    QTRY_VERIFY_WITH_TIMEOUT(m_app->traceCount("statusItemPopupMouseClick") > clicks, 20000);
    QVERIFY2(!popoverShown(screen()), "the signed-out status item opened the popover");
}

// The test process itself shows no windows, so it gets a QCoreApplication: an event loop for the
// bus and the timed waits, without needing a display of its own.
QTEST_GUILESS_MAIN(tst_MainRoad)
#include "tst_MainRoad.moc"
