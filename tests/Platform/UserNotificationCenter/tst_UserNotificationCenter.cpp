// The desktop-notification center against a notification server of our own,
// each test on a private bus.
#include "Platform/UserNotificationCenter.h"
#include "Support/Notifications/FakeNotificationServer.h"
#include "Support/PrivateBus.h"

#include <QtTest>
#include <memory>

namespace {

// Puts a UserNotificationCenter on a private bus with a fake notification server and checks both
// ends: what the server was shown and what the delegate was told. Before each test init() makes
// the bus and a center but no server, so a test can begin without one and start it when needed.
// Signals and replies come in through the event loop, so most checks poll the server's and the
// Recorder's lists. Those lists grow during a test, so the checks go by counts and last entries.
struct Recorder : UserNotificationCenterDelegate {
    QList<UserNotification> delivered;
    QList<UserNotification> activated;
    QList<QPair<UserNotification, uint>> closed;
    QList<QPair<UserNotification, QString>> failed;

    void userNotificationCenterDidDeliverNotification(UserNotificationCenter*, const UserNotification& n) override
    {
        delivered.append(n);
    }
    void userNotificationCenterDidActivateNotification(UserNotificationCenter*, const UserNotification& n) override
    {
        activated.append(n);
    }
    void userNotificationCenterDidCloseNotification(UserNotificationCenter*, const UserNotification& n,
                                                    uint reason) override
    {
        closed.append({n, reason});
    }
    void userNotificationCenterDidFailToDeliverNotification(UserNotificationCenter*, const UserNotification& n,
                                                            const QString& reason) override
    {
        failed.append({n, reason});
    }
};

UserNotification makeNotification(const QString& identifier, const QString& text = QStringLiteral("Hello"))
{
    UserNotification n;
    n.identifier = identifier;
    n.title = QStringLiteral("Ravelo");
    n.informativeText = text;
    // The identifier goes in a second time here, so the activation test can tell that userInfo
    // came back and not just the identifier field.
    n.userInfo = {{QStringLiteral("identifier"), identifier}};
    // Notifications have a sound unless a test clears it, which lets the sound test compare a
    // quiet one with an ordinary one.
    n.soundName = UserNotification::kDefaultSoundName;
    return n;
}

}  // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one and around
// each data row. Helpers such as show() therefore stay above the slots section, or they would be
// taken for tests.
class tst_UserNotificationCenter : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateBus> m_bus;
    // Null until a test calls startServer().
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<UserNotificationCenter> m_center;
    // The center is given this member's address, so init() empties it by assignment and the
    // address stays valid.
    Recorder m_recorder;

    void startServer(const QStringList& capabilities)
    {
        // Assigning over a live server would build the new one before destroying the old, so a
        // test that swaps servers resets m_server first.
        m_server = std::make_unique<FakeNotificationServer>(m_bus->connect(QStringLiteral("server")), capabilities);
        QVERIFY(m_server->start());
    }
    // Delivers and waits until the server shows it.
    FakeNotificationServer::Shown show(const UserNotification& n)
    {
        // Counted before delivery, so the wait below is for one more than there was, whatever the
        // test showed earlier.
        const int before = int(m_server->shown().size());
        m_center->deliverNotification(n);
        // On failure the QTRY macros do a bare return, which a function returning a value can't
        // contain, so each sits in a void lambda. A timeout is still recorded as a failure, but
        // show() itself runs on.
        [&] { QTRY_COMPARE(int(m_server->shown().size()), before + 1); }();
        // The server can have the notification before the center has told its delegate. Tests that
        // go on to click or remove it need both to have happened. The isEmpty() check keeps last()
        // off an empty list.
        [&] { QTRY_VERIFY(!m_recorder.delivered.isEmpty() && m_recorder.delivered.last().identifier == n.identifier); }();
        return m_server->last();
    }

private slots:
    void init()
    {
        m_bus = std::make_unique<PrivateBus>();
        QString error;
        QVERIFY2(m_bus->start(&error), qPrintable(error));
        m_recorder = Recorder();
        m_center = std::make_unique<UserNotificationCenter>(m_bus->connect(QStringLiteral("client")));
        m_center->setDelegate(&m_recorder);
    }
    void cleanup()
    {
        // The center and the server go before the bus they are connected to.
        m_center.reset();
        m_server.reset();
        m_bus.reset();
    }

    void asksCapabilitiesOnceBeforeTheFirstNotification()
    {
        startServer(FakeNotificationServer::fullCapabilities());
        m_center->deliverNotification(makeNotification(QStringLiteral("A")));
        m_center->deliverNotification(makeNotification(QStringLiteral("B"), QStringLiteral("Second")));
        // Both must have arrived before the calls are counted: asking once per notification would
        // give 2 calls here, not 1. The bodies below also check that A is shown before B.
        QTRY_COMPARE(m_server->shown().size(), 2);
        QCOMPARE(m_server->getCapabilitiesCalls(), 1);
        QCOMPARE(m_server->shown().at(0).body, QStringLiteral("Hello"));
        QCOMPARE(m_server->shown().at(1).body, QStringLiteral("Second"));
        QCOMPARE(m_server->shown().at(0).summary, QStringLiteral("Ravelo"));
        QVERIFY(m_center->capabilitiesKnown());
        QVERIFY(m_center->unavailableReason().isEmpty());
    }

    void followsTheServersCapabilities_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expectedButtons");
        QTest::addColumn<QString>("expectedBody");

        const QStringList all = FakeNotificationServer::fullCapabilities();
        const QStringList bare{QStringLiteral("body")};
        // Has characters that markup gives a meaning, and %2 and %@, which look like format
        // placeholders and must come through unchanged in both rows that use this text.
        const QString html = QStringLiteral("<b>Ann</b> & %2 %@");
        // Qt Test stores a plain literal such as "x" as a QString, which matches the column type.
        QTest::newRow("button shown") << all << true << false << "x" << QStringList{"action-button"} << "x";
        QTest::newRow("no actions: no button")
            << QStringList{"body", "inline-reply"} << true << false << "x" << QStringList{} << "x";
        QTest::newRow("reply field") << all << false << true << "x" << QStringList{"inline-reply"} << "x";
        // Actions alone are not enough for a reply field; the server has to offer inline-reply as
        // well.
        QTest::newRow("no inline-reply: no field") << QStringList{"actions", "body"} << false << true << "x"
                                                   << QStringList{} << "x";
        QTest::newRow("markup escaped") << all << false << false << html << QStringList{}
                                        << "&lt;b&gt;Ann&lt;/b&gt; &amp; %2 %@";
        // This server announces only "body", so escaped text would be read with its entities
        // showing.
        QTest::newRow("plain body as it is") << bare << false << false << html << QStringList{} << html;
    }
    void followsTheServersCapabilities()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, button);
        QFETCH(bool, reply);
        QFETCH(QString, text);
        QFETCH(QStringList, expectedButtons);
        QFETCH(QString, expectedBody);

        startServer(capabilities);
        UserNotification n = makeNotification(QStringLiteral("N1"), text);
        n.hasActionButton = button;
        // The title and the placeholder are set in every row, even with both flags off, so either
        // one leaking out without its button or field fails the row.
        n.actionButtonTitle = QStringLiteral("Join");
        n.hasReplyButton = reply;
        n.responsePlaceholder = QStringLiteral("Send message...");
        const auto shown = show(n);
        QCOMPARE(shown.buttonKeys(), expectedButtons);
        QCOMPARE(shown.body, expectedBody);
        // A null QString equals an empty one, so this asks only that the default action has no
        // label text.
        QCOMPARE(shown.labelOf(QStringLiteral("default")), QString());
        if (expectedButtons.contains(QStringLiteral("action-button")))
            QCOMPARE(shown.labelOf(QStringLiteral("action-button")), QStringLiteral("Join"));
        // A missing hint gives an invalid QVariant, whose toString() is empty, so rows without a
        // reply field expect no placeholder.
        QCOMPARE(shown.hints.value(QStringLiteral("x-kde-reply-placeholder-text")).toString(),
                 expectedButtons.contains(QStringLiteral("inline-reply")) ? QStringLiteral("Send message...") : QString());
    }

    void quietNotificationSuppressesTheSound()
    {
        startServer(FakeNotificationServer::fullCapabilities());
        UserNotification quiet = makeNotification(QStringLiteral("Q"));
        quiet.soundName.clear();
        QCOMPARE(show(quiet).hints.value(QStringLiteral("suppress-sound")).toBool(), true);
        // The key itself has to be absent; a hint present with the value false would fail.
        QVERIFY(!show(makeNotification(QStringLiteral("L"))).hints.contains(QStringLiteral("suppress-sound")));
    }

    void activationsComeBackWithTheNotification_data()
    {
        // Holds an action key for invokeAction(), except "reply", which sends the row through the
        // server's reply() instead.
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("response");
        QTest::newRow("click") << "default" << int(UserNotification::ActivationType::ContentsClicked) << "";
        QTest::newRow("button") << "action-button" << int(UserNotification::ActivationType::ActionButtonClicked) << "";
        QTest::newRow("reply") << "reply" << int(UserNotification::ActivationType::Replied) << "On my way";
    }
    void activationsComeBackWithTheNotification()
    {
        QFETCH(QString, signal);
        QFETCH(int, type);
        QFETCH(QString, response);
        startServer(FakeNotificationServer::fullCapabilities());
        UserNotification n = makeNotification(QStringLiteral("ID-7"));
        // Button and reply field are both on in every row, so the activation type has to come from
        // the signal and not from what the notification offers.
        n.hasActionButton = true;
        n.hasReplyButton = true;
        const auto shown = show(n);
        if (signal == QLatin1String("reply"))
            m_server->reply(shown.id, response);
        else
            m_server->invokeAction(shown.id, signal);
        QTRY_COMPARE(m_recorder.activated.size(), 1);
        const UserNotification& activated = m_recorder.activated.first();
        QCOMPARE(activated.identifier, QStringLiteral("ID-7"));
        QCOMPARE(activated.userInfo.value(QStringLiteral("identifier")).toString(), QStringLiteral("ID-7"));
        QCOMPARE(int(activated.activationType), type);
        QCOMPARE(activated.response, response);
    }

    void signalsOfOtherNotificationsAreIgnored()
    {
        startServer(FakeNotificationServer::fullCapabilities());
        const auto shown = show(makeNotification(QStringLiteral("Mine")));
        // Two signals for an id that was not shown, then an unknown key on the right id. The valid
        // click goes last, so by the time it is recorded the earlier ones should have been handled
        // too.
        m_server->invokeAction(shown.id + 100, QStringLiteral("default"));
        m_server->reply(shown.id + 100, QStringLiteral("text"));
        m_server->invokeAction(shown.id, QStringLiteral("some-other-key"));
        m_server->invokeAction(shown.id, QStringLiteral("default"));
        QTRY_COMPARE(m_recorder.activated.size(), 1);
        // The count could pass through 1 on its way up, so a short wait gives an extra activation
        // time to appear.
        QTest::qWait(50);
        QCOMPARE(m_recorder.activated.size(), 1);
    }

    void closingIsReportedAndForgotten()
    {
        startServer(FakeNotificationServer::fullCapabilities());
        const auto a = show(makeNotification(QStringLiteral("A")));
        show(makeNotification(QStringLiteral("B")));
        m_server->close(a.id, 2);
        QTRY_COMPARE(m_recorder.closed.size(), 1);
        QCOMPARE(m_recorder.closed.first().first.identifier, QStringLiteral("A"));
        QCOMPARE(m_recorder.closed.first().second, 2u);
        QCOMPARE(m_center->deliveredNotifications().size(), 1);
        QCOMPARE(m_center->deliveredNotifications().first().identifier, QStringLiteral("B"));
        // A click on a closed one no longer counts.
        m_server->invokeAction(a.id, QStringLiteral("default"));
        // Nothing can be polled for when no event is expected, hence a fixed wait.
        QTest::qWait(50);
        QVERIFY(m_recorder.activated.isEmpty());
    }

    void removesDeliveredNotifications()
    {
        startServer(FakeNotificationServer::fullCapabilities());
        const auto a = show(makeNotification(QStringLiteral("A")));
        const auto b = show(makeNotification(QStringLiteral("B")));
        const auto c = show(makeNotification(QStringLiteral("C")));
        // A newly built notification, not the one delivered, so the center has to match it by
        // content and find the server's id, b.id, for it.
        m_center->removeDeliveredNotification(makeNotification(QStringLiteral("B")));
        QTRY_COMPARE(m_server->closeCalls(), QList<uint>{b.id});
        QCOMPARE(m_center->deliveredNotifications().size(), 2);
        m_center->removeAllDeliveredNotifications();
        // One close from before plus A and C makes 3, so B must not be closed again. The order of
        // the last two is left open.
        QTRY_COMPARE(m_server->closeCalls().size(), 3);
        QVERIFY(m_server->closeCalls().contains(a.id) && m_server->closeCalls().contains(c.id));
        QVERIFY(m_center->deliveredNotifications().isEmpty());
    }

    void removalBeforeTheServerAnsweredStillCloses()
    {
        startServer(FakeNotificationServer::fullCapabilities());
        m_center->deliverNotification(makeNotification(QStringLiteral("Early")));
        m_center->removeDeliveredNotification(makeNotification(QStringLiteral("Early")));
        show(makeNotification(QStringLiteral("Later")));
        // Removed while waiting for the capabilities: never shown.
        QCOMPARE(m_server->shown().size(), 1);
        QCOMPARE(m_server->last().body, QStringLiteral("Hello"));

        // The capabilities are known by now, so unlike "Early" this one does reach the server. It
        // is removed before its id can have come back, and the close has to follow once the id is
        // known.
        m_center->deliverNotification(makeNotification(QStringLiteral("InFlight")));
        m_center->removeAllDeliveredNotifications();
        QTRY_COMPARE(m_server->shown().size(), 2);
        const uint inFlight = m_server->last().id;
        QTRY_VERIFY(m_server->closeCalls().contains(inFlight));
        QVERIFY(m_center->deliveredNotifications().isEmpty());
    }

    void noServerGivesAReasonAndALaterServerIsUsed()
    {
        m_center->deliverNotification(makeNotification(QStringLiteral("Lost")));
        QTRY_COMPARE(m_recorder.failed.size(), 1);
        QCOMPARE(m_recorder.failed.first().first.identifier, QStringLiteral("Lost"));
        QVERIFY2(m_recorder.failed.first().second.contains(QStringLiteral("No notification server")),
                 qPrintable(m_recorder.failed.first().second));
        // The center keeps the same text it gave the delegate, until the delivery below succeeds
        // and clears it.
        QCOMPARE(m_center->unavailableReason(), m_recorder.failed.first().second);

        startServer(FakeNotificationServer::fullCapabilities());
        show(makeNotification(QStringLiteral("Found")));
        QVERIFY(m_center->unavailableReason().isEmpty());
    }

    void aNewServerIsAskedAgain()
    {
        startServer({QStringLiteral("body")});
        UserNotification n = makeNotification(QStringLiteral("A"));
        n.hasActionButton = true;
        QVERIFY(show(n).buttonKeys().isEmpty());
        m_server.reset();
        // What was learned from the old server must be dropped, or the next one would be treated
        // as offering only "body" and get no button.
        QTRY_VERIFY(!m_center->capabilitiesKnown());
        QVERIFY(m_center->deliveredNotifications().isEmpty());
        startServer(FakeNotificationServer::fullCapabilities());
        // show() waits for the last delivered identifier to match, and "A" is already recorded, so
        // reusing it would satisfy that wait too early.
        n.identifier = QStringLiteral("B");
        QCOMPARE(show(n).buttonKeys(), QStringList{QStringLiteral("action-button")});
    }

    void noBusGivesAReason()
    {
        // The socket path does not exist, so this connection is never up. The test uses its own
        // center and recorder, not those from init().
        UserNotificationCenter center(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                                    QStringLiteral("nowhere")));
        Recorder recorder;
        center.setDelegate(&recorder);
        QVERIFY(center.unavailableReason().contains(QStringLiteral("No D-Bus session bus")));
        center.deliverNotification(makeNotification(QStringLiteral("X")));
        // Compared without waiting: with no bus the failure has to be reported before
        // deliverNotification() returns.
        QCOMPARE(recorder.failed.size(), 1);
        // Qt keeps named connections in a table for the whole process, so the name is released
        // here.
        QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
    }
};

// Runs on a QCoreApplication, which gives D-Bus its event loop without needing a display.
QTEST_GUILESS_MAIN(tst_UserNotificationCenter)
#include "tst_UserNotificationCenter.moc"
