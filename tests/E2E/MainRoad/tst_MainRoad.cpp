// The main road as a user meets it: ravelo-service and ravelo as processes on
// a desktop of the test's own, driven through pointer and keyboard and read
// back from the screen, the accessibility tree, the session bus and the
// service's own records.
#include "Support/AppProcess.h"
#include "Support/Desktop/AccessibleTree.h"
#include "Support/Desktop/DesktopSession.h"
#include "Support/Desktop/LauncherBadgeListener.h"
#include "Support/Desktop/ScreenDriver.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/ServiceProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kDemoEmail = QStringLiteral("demo@ravelo.test");
const QString kDemoPassword = QStringLiteral("demo-pass-e2e");
const QString kAppName = QStringLiteral("Ravelo");
}  // namespace

class tst_MainRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void signInWithTheDemoAccount();
    void timelineShowsTheDemoBinders();

private:
    using Screen = QList<AccessibleNode>;
    Screen screen() { return m_tree->snapshot(kAppName); }
    // The screen once `ready` holds for it, or the last one seen after `timeoutMs`.
    Screen waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs = 30000);
    static bool holds(const Screen& nodes, const QString& role, const QString& name);
    static AccessibleNode find(const Screen& nodes, const std::function<bool(const AccessibleNode&)>& match);
    QStringList connectionEvents();
    QRect trayIcon();

    QTemporaryDir m_dir;
    DesktopSession m_desktop;
    ScreenDriver m_driver;
    std::unique_ptr<AccessibleTree> m_tree;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_control;
    std::unique_ptr<AppProcess> m_app;
    std::unique_ptr<FakeNotificationServer> m_notifications;
    std::unique_ptr<LauncherBadgeListener> m_badge;
    QString m_demoId;
};

void tst_MainRoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_desktop.start(&error), qPrintable(error));
    m_tree = std::make_unique<AccessibleTree>(m_desktop.busAddress());
    QVERIFY2(m_tree->connect(&error), qPrintable(error));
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

    m_app = std::make_unique<AppProcess>(m_dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH);
    QProcessEnvironment env = m_app->environment(m_service->baseURL());
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QVERIFY(m_app->start(env));
}

void tst_MainRoad::cleanup()
{
    if (!QTest::currentTestFailed())
        return;
    QDir().mkpath("screenshots");
    const QString path = QDir::current().absoluteFilePath(
        QStringLiteral("screenshots/%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
    if (m_driver.saveScreenshot(path))
        qInfo("screenshot of the failure: %s", qPrintable(path));
    qInfo("on the screen:\n%s", qPrintable(AccessibleTree::describe(screen())));
}

void tst_MainRoad::cleanupTestCase()
{
    if (m_app)
        m_app->stop();
}

tst_MainRoad::Screen tst_MainRoad::waitForScreen(const std::function<bool(const Screen&)>& ready, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    Screen nodes;
    for (;;) {
        nodes = screen();
        if (ready(nodes) || deadline.hasExpired())
            return nodes;
        // The notification server of this process answers the application meanwhile.
        QTest::qWait(100);
    }
}

bool tst_MainRoad::holds(const Screen& nodes, const QString& role, const QString& name)
{
    return !AccessibleTree::select(nodes, [&](const AccessibleNode& n) {
                return n.role == role && n.name == name;
            }).isEmpty();
}

AccessibleNode tst_MainRoad::find(const Screen& nodes, const std::function<bool(const AccessibleNode&)>& match)
{
    const Screen found = AccessibleTree::select(nodes, match);
    return found.isEmpty() ? AccessibleNode() : found.first();
}

QStringList tst_MainRoad::connectionEvents()
{
    QStringList kinds;
    const QJsonArray events = m_control.result("driver.connectionEvents", {{"user_id", m_demoId}}).value("events").toArray();
    for (const QJsonValue& event : events)
        kinds << event.toObject().value("kind").toString();
    return kinds;
}

void tst_MainRoad::signInWithTheDemoAccount()
{
    auto field = [](const QString& placeholder) {
        return [placeholder](const AccessibleNode& n) { return n.role == "text" && n.description == placeholder; };
    };
    Screen nodes = waitForScreen([&](const Screen& s) {
        return !find(s, field("Email Address")).path.isEmpty() && !find(s, field("Password")).path.isEmpty()
            && holds(s, "push button", "Log In");
    });
    const AccessibleNode email = find(nodes, field("Email Address"));
    const AccessibleNode password = find(nodes, field("Password"));
    QVERIFY2(!email.path.isEmpty() && !password.path.isEmpty(), "no sign-in window");
    QVERIFY(connectionEvents().isEmpty());

    m_driver.click(email.extents.center());
    m_driver.type(kDemoEmail);
    m_driver.click(password.extents.center());
    m_driver.type(m_service->demoPassword());
    // What was typed is in the field; the password field tells no one what it holds.
    nodes = waitForScreen([&](const Screen& s) { return find(s, field("Email Address")).text == kDemoEmail; }, 10000);
    QCOMPARE(find(nodes, field("Email Address")).text, kDemoEmail);
    QVERIFY(!find(nodes, field("Password")).text.contains(m_service->demoPassword()));

    m_driver.click(find(nodes, [](const AccessibleNode& n) { return n.role == "push button" && n.name == "Log In"; })
                       .extents.center());
    // The service took a password sign-in of the demo account ...
    QTRY_VERIFY_WITH_TIMEOUT(connectionEvents().contains("signed_in"), 30000);
    // ... and the sign-in window is gone.
    nodes = waitForScreen([&](const Screen& s) { return find(s, field("Password")).path.isEmpty(); });
    QVERIFY2(find(nodes, field("Password")).path.isEmpty(), "the sign-in window stayed");
}

QRect tst_MainRoad::trayIcon()
{
    // The icon is the application's window that the tray host holds.
    const QRect tray = m_desktop.trayArea();
    QRect found;
    QDeadlineTimer deadline(20000);
    while (!found.isValid() && !deadline.hasExpired()) {
        for (qulonglong window : m_driver.visibleWindows(QStringLiteral("^ravelo$"), ScreenDriver::By::Class)) {
            const QRect geometry = m_driver.windowGeometry(window);
            if (tray.contains(geometry) && geometry.width() > 0)
                found = geometry;
        }
        if (!found.isValid())
            QTest::qWait(100);
    }
    return found;
}

void tst_MainRoad::timelineShowsTheDemoBinders()
{
    for (qulonglong window : m_driver.visibleWindows(".*")) {
        const QRect g = m_driver.windowGeometry(window);
        qInfo("win %llu %d,%d %dx%d", window, g.x(), g.y(), g.width(), g.height());
    }
    const QRect icon = trayIcon();
    qInfo("icon %d,%d %dx%d", icon.x(), icon.y(), icon.width(), icon.height());
    QImage img = m_driver.grab(icon);
    img.save("icon-enabled.png");
    m_driver.click(icon.center());
    QTest::qWait(3000);
    qInfo("%s", qPrintable(AccessibleTree::describe(screen())));
    QFAIL("explore");
}

QTEST_GUILESS_MAIN(tst_MainRoad)
#include "tst_MainRoad.moc"
