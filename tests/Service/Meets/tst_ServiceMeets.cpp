// A meet's roster on the service as a process: who enters and leaves, from
// which device, reaches every member's client; the driver joins and leaves
// as another member or as the user's other device.
#include "Support/ServiceProcess.h"
#include "Support/TestAccount.h"
#include "Support/WireClient.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
constexpr int kWait = 10000;
}

// Runs one service process for all tests and works on it from two sides: a driver connection
// starts meets and moves users in and out, while signed-in clients collect the events that result.
// The four accounts are made once in initTestCase and shared, but no test reuses a meet from
// another, so rosters do not mix. rosterEvents turns a client's collected events into short
// strings, which lets a test compare the whole sequence in one go. The refusals test is
// table-driven and looks only at the answer code.
class tst_ServiceMeets : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_data;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    TestAccount m_me;
    TestAccount m_host;
    TestAccount m_guest;
    // Never put in a member list, so this account stands for a user with no place in the meet.
    TestAccount m_outsider;

    // m_host starts the meet with m_me and m_guest as members. Callers pick session_key or
    // board_id from the result; either can name the meet in a later join.
    QJsonObject startMeet(const QString& name)
    {
        return m_driver.result("driver.startMeet", {{"user_id", m_host.userId}, {"name", name}, {"member_ids", QJsonArray{m_me.userId, m_guest.userId}}});
    }
    // "entered:<user>@<device>" for each roster event a client heard about the meet.
    static QStringList rosterEvents(const WireClient& client, const QString& sessionKey)
    {
        // The client's events are read from the start on every call and keep their order, so
        // repeated polling sees a growing list.
        QStringList out;
        for (const QJsonObject& e : client.events) {
            const QString name = e.value("event").toString();
            if (!name.startsWith("meet.roster_") || e.value("session_key").toString() != sessionKey)
                continue;
            const QJsonObject r = e.value("roster").toObject();
            // The prefix meet.roster_ has 12 characters, so mid(12) turns meet.roster_left into
            // left.
            out.append(name.mid(12) + ":" + r.value("user_id").toString() + "@" + r.value("device").toString());
        }
        return out;
    }

private slots:
    // Qt Test calls this once before the other tests, and a failed check here keeps them from
    // running against a missing service or account.
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        m_service = std::make_unique<ServiceProcess>(m_data.path());
        QVERIFY(m_service->start());
        QVERIFY(m_driver.connectTo(m_service->port()));
        m_me = TestAccount::create(m_driver, "me@meets.test", "me pass 1", "Mia", "Moss");
        m_host = TestAccount::create(m_driver, "host@meets.test", "host pass 1", "Hal", "Host");
        m_guest = TestAccount::create(m_driver, "guest@meets.test", "guest pass 1", "Gil", "Guest");
        m_outsider = TestAccount::create(m_driver, "out@meets.test", "out pass 1", "Oz", "Out");
        QVERIFY(m_me.isValid() && m_host.isValid() && m_guest.isValid() && m_outsider.isValid());
    }

    void rosterEventsReachEveryMemberWithTheDevice()
    {
        WireClient mine;
        WireClient guests;
        // Both clients sign in before the meet starts, so that they are connected when its first
        // event goes out.
        QVERIFY(mine.connectTo(m_service->port()));
        QVERIFY(mine.signIn(m_me.email, m_me.password));
        QVERIFY(guests.connectTo(m_service->port()));
        QVERIFY(guests.signIn(m_guest.email, m_guest.password));

        const QJsonObject meet = startMeet("Stand-up");
        const QString key = meet.value("session_key").toString();
        QVERIFY(!key.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(mine.named("push").size(), 1, kWait);

        // user_id takes an email here and an account id in the next join; both forms must find the
        // user.
        const QJsonObject hostIn = m_driver.result("driver.joinMeet", {{"session_key", key}, {"user_id", m_host.email}, {"device", "phone"}});
        QVERIFY(!hostIn.value("roster_id").toString().isEmpty());
        QCOMPARE(hostIn.value("board_id").toString(), meet.value("board_id").toString());
        QCOMPARE(hostIn.value("already").toBool(), false);
        // The user on another device, by binder id this time.
        const QJsonObject meIn = m_driver.result("driver.joinMeet",
                                                 {{"board_id", meet.value("board_id")}, {"user_id", m_me.userId}, {"device", "tablet"}});
        QVERIFY(!meIn.value("roster_id").toString().isEmpty());
        QVERIFY(meIn.value("roster_id") != hostIn.value("roster_id"));
        // Entering again from a device already there changes nothing.
        const QJsonObject again = m_driver.result("driver.joinMeet", {{"session_key", key}, {"user_id", m_me.userId}, {"device", "tablet"}});
        // The same roster_id comes back with already set, so a repeated join adds no second entry.
        QCOMPARE(again.value("roster_id"), meIn.value("roster_id"));
        QCOMPARE(again.value("already").toBool(), true);

        const QJsonObject roster = m_driver.result("driver.roster", {{"session_key", key}});
        QCOMPARE(roster.value("started").toBool(), true);
        QStringList present;
        for (const QJsonValue& v : roster.value("roster").toArray())
            present.append(v.toObject().value("user_id").toString() + "@" + v.toObject().value("device").toString());
        QCOMPARE(present, (QStringList{m_host.userId + "@phone", m_me.userId + "@tablet"}));

        // No device is given, so the user as a whole leaves; left lists the roster ids removed,
        // here just the tablet's.
        const QJsonObject left = m_driver.result("driver.leaveMeet", {{"session_key", key}, {"user_id", m_me.email}});
        QCOMPARE(left.value("left").toArray(), QJsonArray{meIn.value("roster_id")});
        // The whole list is compared, so an event for the repeated tablet join would show as a
        // fourth entry and fail the test.
        const QStringList expected{"entered:" + m_host.userId + "@phone", "entered:" + m_me.userId + "@tablet",
                                   "left:" + m_me.userId + "@tablet"};
        QTRY_COMPARE_WITH_TIMEOUT(rosterEvents(mine, key), expected, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rosterEvents(guests, key), expected, kWait);

        // The client's own view of the roster agrees.
        const QJsonObject seen = mine.call("meet.roster", {{"session_key", key}}).value("result").toObject();
        QCOMPARE(seen.value("entered").toBool(), true);
        QCOMPARE(seen.value("roster").toArray().size(), 1);
        QCOMPARE(seen.value("roster").toArray().first().toObject().value("device").toString(), QStringLiteral("phone"));
    }

    // One user holds two entries in the same meet, one per device. Naming the phone in leaveMeet
    // must remove that entry alone and keep the tablet's.
    void oneDeviceLeavesTheOtherStays()
    {
        const QString key = startMeet("Two devices").value("session_key").toString();
        QVERIFY(!key.isEmpty());
        m_driver.result("driver.joinMeet", {{"session_key", key}, {"user_id", m_me.userId}, {"device", "phone"}});
        m_driver.result("driver.joinMeet", {{"session_key", key}, {"user_id", m_me.userId}, {"device", "tablet"}});
        const QJsonObject left = m_driver.result("driver.leaveMeet", {{"session_key", key}, {"user_id", m_me.userId}, {"device", "phone"}});
        QCOMPARE(left.value("left").toArray().size(), 1);
        const QJsonArray roster = m_driver.result("driver.roster", {{"session_key", key}}).value("roster").toArray();
        QCOMPARE(roster.size(), 1);
        QCOMPARE(roster.first().toObject().value("device").toString(), QStringLiteral("tablet"));
    }

    // Each row runs refusals once. meet picks the state to set up, op the driver call, who a key
    // in the people table there, and code the expected answer.
    void refusals_data()
    {
        QTest::addColumn<QString>("meet");  // "started", "scheduled", "ended", "unknown", "mismatch"
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("code");
        QTest::newRow("join, not a member") << "started"
                                            << "driver.joinMeet"
                                            << "outsider" << 404;
        QTest::newRow("join, unknown meet") << "unknown"
                                            << "driver.joinMeet"
                                            << "guest" << 404;
        // The guest is a member of both meets, so only the disagreement between key and id can
        // cause the 404.
        QTest::newRow("join, key of one meet and id of another") << "mismatch"
                                                                 << "driver.joinMeet"
                                                                 << "guest" << 404;
        // 400 here and in the next row: the meet is found and the user belongs to it, but it is
        // not running.
        QTest::newRow("join, not started yet") << "scheduled"
                                               << "driver.joinMeet"
                                               << "host" << 400;
        QTest::newRow("join, over") << "ended"
                                    << "driver.joinMeet"
                                    << "guest" << 400;
        QTest::newRow("leave, never entered") << "started"
                                              << "driver.leaveMeet"
                                              << "guest" << 404;
        QTest::newRow("roster, unknown meet") << "unknown"
                                              << "driver.roster"
                                              << "" << 404;
    }
    void refusals()
    {
        QFETCH(QString, meet);
        QFETCH(QString, op);
        QFETCH(QString, who);
        QFETCH(int, code);
        QJsonObject args;
        if (meet == "scheduled") {
            // The start time is too large for a 32-bit int; as a double below 2^53 it is held
            // exactly.
            const QJsonObject s = m_driver.result("driver.scheduleMeet", {{"user_id", m_host.userId}, {"name", "Later"}, {"invitee_ids", QJsonArray{m_me.userId}}, {"start_ms", 4102444800000.0}});
            args.insert("session_key", s.value("session_key"));
        } else if (meet == "unknown") {
            args.insert("session_key", "no-such-key");
        } else {
            const QJsonObject m = startMeet("Refusals");
            args.insert("session_key", m.value("session_key"));
            // Ending must succeed first, or the join would be tried on a running meet.
            if (meet == "ended")
                QCOMPARE(m_driver.call("driver.endMeet", {{"board_id", m.value("board_id")}}).value("code").toInt(), 0);
            if (meet == "mismatch")
                args.insert("board_id", startMeet("Another").value("board_id"));
        }
        const QHash<QString, QString> people{{"outsider", m_outsider.userId}, {"guest", m_guest.userId}, {"host", m_host.userId}};
        if (!who.isEmpty())
            args.insert("user_id", people.value(who));
        // A missing code reads as 0, which no row expects, so it fails too.
        QCOMPARE(m_driver.call(op, args).value("code").toInt(), code);
    }
};

QTEST_GUILESS_MAIN(tst_ServiceMeets)
#include "tst_ServiceMeets.moc"
