// Another member comments; the service's push message reaches the running
// application through the SDK and comes out as a desktop notification.
// Hostile pushes come out logged only by their shape, and cut to what a
// notification can show.
#include "Support/AppProcess.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/PrivateBus.h"
#include "Support/ServiceProcess.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

class tst_PushToNotification : public QObject {
    Q_OBJECT
private slots:
    void commentByAnotherMemberIsShown();
};

void tst_PushToNotification::commentByAnotherMemberIsShown()
{
    QTemporaryDir dir;
    PrivateBus bus;
    QString error;
    QVERIFY2(bus.start(&error), qPrintable(error));
    FakeNotificationServer server(bus.connect("server"));
    QVERIFY(server.start());

    ServiceProcess service(dir.path() + "/service");
    QVERIFY(service.start());
    DriverClient driver;
    QVERIFY(driver.connectTo(service.port()));

    AppProcess app(dir.path() + "/app", RAVELO_APP_PATH, TRACER_PATH);
    QVERIFY(app.signInThroughSdk(service.baseURL(), "demo@ravelo.test", service.demoPassword()));

    // A member of our own with a binder shared with the demo user; names hold placeholders.
    const QString demoId = driver.result("driver.findUser", {{"email", "demo@ravelo.test"}}).value("user_id").toString();
    QVERIFY(!demoId.isEmpty());
    const QJsonObject account = driver.call("driver.createAccount",
                                            {{"email", "ann@ravelo.test"}, {"password", "ann-pass"}, {"first_name", "Ann %2"}, {"last_name", "Lee"}});
    QCOMPARE(account.value("code").toInt(), 0);
    const QString annId = account.value("result").toObject().value("user_id").toString();
    const QJsonObject board = driver.result("driver.createBoard",
                                            {{"user_id", annId}, {"name", "Design %@ review"}, {"member_ids", QJsonArray{demoId}}});
    const QString boardId = board.value("board_id").toString();
    QVERIFY(!boardId.isEmpty());

    QProcessEnvironment env = app.environment(service.baseURL());
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QVERIFY(app.start(env));
    QVERIFY(!app.waitForTrace("state = 2").isEmpty());

    const QJsonObject posted = driver.call("driver.comment", {{"board_id", boardId}, {"user_id", annId}, {"text", "Hi all"}});
    QCOMPARE(posted.value("code").toInt(), 0);

    // Signing in opens the timeline window first, which starts the web engine.
    QTRY_VERIFY_WITH_TIMEOUT(!server.shown().isEmpty(), 90000);
    const FakeNotificationServer::Shown shown = server.last();
    QCOMPARE(shown.body, QStringLiteral("Ann %2 Lee commented in Design %@ review"));
    // The push body and the session key stay out of the log.
    const QString trace = app.waitForTrace("json = ");
    QVERIFY(!trace.contains("Hi all"));

    // Hostile shapes. A payload that is no object is the SDK's to drop, and its line reaches the log.
    driver.call("driver.sendPush", {{"user_id", demoId}, {"payload", "\"WORDS as a plain text\""}});
    QVERIFY(!app.waitForTrace("SDK: dropped a message from the service").isEmpty());
    // An alert as a plain text is logged only as its shape.
    driver.call("driver.sendPush", {{"user_id", demoId}, {"payload", QJsonObject{{"aps", QJsonObject{{"alert", "WORDS in an alert"}}}}}});
    QVERIFY(!app.waitForTrace("\"alert\":\"<hidden>\"").isEmpty());
    // A NUL and a megabyte inside the arguments: nothing after the NUL is lost, and the text is cut.
    const int before = int(server.shown().size());
    QJsonObject alert;
    alert.insert("action-loc-key", "BCA");
    alert.insert("loc-args", QJsonArray{QStringLiteral("Eve") + QChar(0) + QStringLiteral("tail"), QString(100000, u'x')});
    QJsonObject hostile;
    hostile.insert("aps", QJsonObject{{"alert", alert}});
    hostile.insert("request", QJsonObject{{"object", QJsonObject{{"board", QJsonObject{{"id", boardId}}}}}});
    QCOMPARE(driver.call("driver.sendPush", {{"user_id", demoId}, {"payload", hostile}}).value("code").toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(server.shown().size() > before, 30000);
    const QString body = server.last().body;
    QVERIFY2(body.contains(QStringLiteral("Eve\uFFFDtail")), qPrintable(body.left(200)));
    QVERIFY(body.size() <= 400);
    QVERIFY(body.contains(QChar(0x2026)));
    QVERIFY(!app.waitForTrace("SDK: ").contains("WORDS"));
}

QTEST_GUILESS_MAIN(tst_PushToNotification)
#include "tst_PushToNotification.moc"
