// The conversation models against ravelo-service running as a process: the
// snapshot, change callbacks, comments, invitations, meets and searches, with a
// second member acting through the test driver or its own wire client.
#include "SDK/BoardListViewModel.h"
#include "SDK/BoardViewModel.h"
#include "SDK/LiveSessionModel.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserContactModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/ConversationRecorder.h"
#include "Support/LocalServiceStart.h"
#include "Support/SdkRecorder.h"
#include "Support/SdkSignIn.h"
#include "Support/ServiceProcess.h"
#include "Support/WireClient.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

#include <memory>

namespace {
// Both start() and the sessions built by hand pass this same string, so a restored session names
// the same application as the one that signed in before it.
const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
// newAccount() gives it to each account it makes, so an email is enough to sign in again, through
// the SDK or through a WireClient.
const QString kPassword = QStringLiteral("member pass 9");

// Keys go through QLatin1String and must stay plain Latin-1; text with wider characters belongs in
// the values. A key listed twice keeps its last value, because insert() replaces.
QJsonObject args(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto& [k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

// Text that is no JSON object gives an empty object, so a bad notification fails the comparison
// instead of crashing. Comparing parsed objects also makes key order and spacing irrelevant.
QJsonObject payloadOf(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// A one-pixel picture, real enough for the service and for a reader.
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

// A missing level reads as an empty object and ends as an empty string, so a payload without a
// code fails its QCOMPARE cleanly. The path must stay in step with the one PushPayload() writes.
QString codeOf(const QJsonObject& payload)
{
    return payload.value("aps").toObject().value("alert").toObject().value("action-loc-key").toString();
}
}

// One signed-in SDK session of a fresh account.
struct Member {
    QString id;
    QString email;
    // The session's directory: session.json, the outbox and the cache lie in it. It belongs to the
    // Member and not to the session, so it survives session.reset(), which is what lets a test
    // build a second session that restores the first.
    QTemporaryDir data;
    // Session and login model are given this recorder's address. Members are destroyed in reverse
    // order, so it has to be declared before them to outlive them.
    SdkRecorder rec;
    std::unique_ptr<RiZevadoRED> session;
    // Declared last and so destroyed first, ahead of the session; the tests that drop a session by
    // hand reset the two in the same order.
    std::unique_ptr<UserRegisterLoginModel> login;
};

// The tests share one service process and one driver connection, and nothing is wiped between
// them. They stay apart because each signs in with accounts of its own, so counts and record lists
// are asked for per user.
class tst_SdkConversations : public QObject {
    Q_OBJECT

private:
    // Declared before m_service so that the directory is removed only after the process object
    // using it is gone.
    QTemporaryDir m_serviceData;
    std::unique_ptr<ServiceProcess> m_service;
    // Connected by startLocalService() in initTestCase(); newAccount() and drive() depend on that
    // having succeeded.
    DriverClient m_driver;
    int m_accounts = 0;

    // Returns the new account's id and, when asked, its email through the pointer. The counter
    // goes up in the first statement, so the address and the last name below carry the same
    // number.
    QString newAccount(QString* email = nullptr, const QString& first = QStringLiteral("Ann"))
    {
        const QString address = QStringLiteral("conv%1@example.test").arg(++m_accounts);
        const QString id = m_driver
                               .result(QStringLiteral("driver.createAccount"),
                                       args({{"email", address}, {"password", kPassword}, {"first_name", first}, {"last_name", QStringLiteral("Member %1").arg(m_accounts)}}))
                               .value("user_id")
                               .toString();
        if (email)
            *email = address;
        return id;
    }
    // A failed driver call is only logged, and the caller gets whatever "result" holds, or an
    // empty object. The default of -1 makes an answer without a code count as a failure, where a
    // plain toInt() would read it as 0, success. Tests that depend on the result must check it
    // themselves.
    QJsonObject drive(const QString& op, const QJsonObject& a)
    {
        const QJsonObject answer = m_driver.call(op, a);
        if (answer.value("code").toInt(-1) != 0)
            qWarning() << op << answer;
        return answer.value("result").toObject();
    }
    // Makes a binder owned by one account. Ids in members belong to it at once (status 0 for
    // them), while ids in invited get it as an open invitation (status 10). A failed call shows as
    // an empty id.
    QString board(const QString& owner, const QString& name, const QStringList& members, const QStringList& invited = {})
    {
        return drive(QStringLiteral("driver.createBoard"),
                     args({{"user_id", owner}, {"name", name}, {"member_ids", QJsonArray::fromStringList(members)}, {"invited_ids", QJsonArray::fromStringList(invited)}}))
            .value("board_id")
            .toString();
    }
    // Creates the account but opens no session, despite the name: start() does that. The gap lets
    // a test put binders, comments or faults in place before the first list is asked for. The
    // Member is held by pointer because its temporary directory cannot be copied and its
    // recorder's address is handed on.
    std::unique_ptr<Member> signIn(const QString& first = QStringLiteral("Ann"))
    {
        auto m = std::make_unique<Member>();
        m->id = newAccount(&m->email, first);
        return m;
    }
    // Fills m.session and m.login. The result has to be checked with QVERIFY, since the tests go
    // on to read models that need a running session.
    bool start(Member& m)
    {
        return signInSdkSession(m.session, m.login, m.rec, kApp, m.data.path(), m.email, kPassword);
    }

private slots:
    void initTestCase()
    {
        // When a check fails here, Qt Test runs none of the test functions, so they may take the
        // service and the driver for granted.
        QVERIFY(m_serviceData.isValid());
        QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));
    }

    // Everything is put into the service before start(), so it can reach the model only through
    // the first load, and the model is read inside the state-2 callback itself. A list arriving
    // even slightly later would give fewer than two conversations there.
    void snapshotIsLoadedBeforeStateTwo()
    {
        auto me = signIn();
        const QString other = newAccount(nullptr, QStringLiteral("Bob"));
        const QString topic = board(other, QStringLiteral("Design review"), {me->id});
        drive(QStringLiteral("driver.comment"), args({{"board_id", topic}, {"user_id", other}, {"text", QStringLiteral("First!")}}));
        const QString invite = board(other, QStringLiteral("Partner workshop"), {}, {me->id});
        drive(QStringLiteral("driver.putContact"), args({{"user_id", me->id}, {"id", other}, {"name", QStringLiteral("Évelyne Durand")}, {"email", QStringLiteral("ev@example.test")}, {"division", QStringLiteral("Sales")}}));
        drive(QStringLiteral("driver.addTeam"), args({{"name", QStringLiteral("Équipe Design")}, {"member_ids", QJsonArray{me->id, other}}}));

        // What the application reads in its state-2 callback.
        QList<CUserBoardPtr> atStateTwo;
        // Declared outside the callback so that the model built at state 2 is the one examined
        // after start() has returned.
        std::unique_ptr<UserContactModel> contacts;
        me->rec.onEvent = [&](const QString& e) {
            if (e == QLatin1String("state:2")) {
                contacts = std::make_unique<UserContactModel>(nullptr);
                atStateTwo = contacts->getConversations();
            }
        };
        QVERIFY(start(*me));
        // The binder the user belongs to and the one with the open invitation: both are
        // conversations, told apart by their status.
        QCOMPARE(atStateTwo.size(), 2);
        const CUserBoardPtr b = contacts->getUserBoardByBoardId(topic);
        QVERIFY(b);
        QCOMPARE(b->getBoardName(), QStringLiteral("Design review"));
        QCOMPARE(b->getStatus(), 0);
        // The one comment by the other member. It is also the last feed checked below.
        QCOMPARE(b->getUnreadFeedCount(), 1);
        QCOMPARE(b->getBoardMembersCount(), 2);
        QCOMPARE(b->getBoardMembers().first()->getId(), other);  // owner first
        QVERIFY(b->getBoardOwner() && !b->isBoardOwner());
        QVERIFY(b->getBoardMembers().last()->isMyself());
        QVERIFY(b->getLastFeed() && b->getLastFeed()->getBoardComment());
        QCOMPARE(b->getLastFeed()->getFeedType(), 102);
        QCOMPARE(b->getLastFeed()->getBoardComment()->getText(), QStringLiteral("First!"));
        // Compares the pointers: the feed's actor is the member object of the binder itself, not a
        // copy with the same id.
        QCOMPARE(b->getLastFeed()->getActor(), b->getBoardOwner());
        // The bound tells milliseconds from seconds: a present-day time in seconds is about 1.7
        // billion, a thousand times too small to pass.
        QVERIFY(b->getLastFeedTimestamp() > 1600000000000ULL);
        QCOMPARE(contacts->getUserBoardByBoardId(invite)->getStatus(), 10);

        const QList<CUserContactPtr> found = contacts->searchContactsWithKeyword(QStringLiteral("EVEL"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first()->getDivision(), QStringLiteral("Sales"));
        QVERIFY(contacts->searchContactsWithKeyword(QStringLiteral("nobody")).isEmpty());
        const QList<CUserGroupPtr> teams = contacts->searchGroupWithKeyword(QStringLiteral("equipe"));
        QCOMPARE(teams.size(), 1);
        QCOMPARE(teams.first()->getGroupMembersCount(), 2);
        contacts->cleanup();
    }

    // A list far above one message's bound comes in pages, usable from the
    // first on; a push sent while it loads is shown once the session is up.
    void largeListAndAPushDuringItsLoad_data()
    {
        // Four rows cross two ways of starting with two sizes. With 10 binders plus the shared one
        // the list fits in one page; with 10000 it cannot, so the later pages are exercised.
        QTest::addColumn<bool>("restored");
        QTest::addColumn<int>("count");
        QTest::newRow("sign-in, 10000 binders") << false << 10000;
        QTest::newRow("restored session, 10000 binders") << true << 10000;
        QTest::newRow("sign-in, 10 binders") << false << 10;
        QTest::newRow("restored session, 10 binders") << true << 10;
    }
    // The first page is held back, a push is sent in that window, and state 2 is then awaited.
    // After that the binders present at state 2 and those told later have to add up to the whole
    // list, and ordinary changes must still come through.
    void largeListAndAPushDuringItsLoad()
    {
        QFETCH(bool, restored);
        QFETCH(int, count);
        auto me = signIn();
        // A first session signs in just to leave its data in the directory and is then dropped,
        // login model first. Clearing the events matters because their order is checked by
        // indexOf(), which would otherwise find the first session's "state:2".
        if (restored) {
            QVERIFY(start(*me));
            me->login.reset();
            me->session.reset();
            me->rec.events.clear();
        }
        // Seeded after the first session has gone, so a restored session cannot know these binders
        // from its earlier run. With the shared binder below the user has count + 1.
        QCOMPARE(drive(QStringLiteral("driver.seedBoards"), args({{"user_id", me->id}, {"count", count}})).value("created").toInt(), count);
        const QString other = newAccount(nullptr, QStringLiteral("Bob"));
        const QString shared = board(other, QStringLiteral("Shared plans"), {me->id});
        // The list's first page waits, so that the push surely comes before it.
        drive(QStringLiteral("driver.armFault"), args({{"op", QStringLiteral("board.snapshot")}, {"kind", QStringLiteral("delay")}, {"ms", 1500}}));

        // Stays -1 if the callback never runs, which fails both the exact check for a short list
        // and the "more than 0" check for a long one.
        int atStateTwo = -1;
        // A model made at state 2, as the popover's is: it hears of the rest as they come.
        ConversationRecorder later;
        // Declared after the recorder it reports to, so the model is destroyed first.
        std::unique_ptr<UserContactModel> laterModel;
        me->rec.onEvent = [&](const QString& e) {
            if (e == QLatin1String("state:2")) {
                laterModel = std::make_unique<UserContactModel>(&later);
                atStateTwo = int(laterModel->getConversations().size());
            }
        };
        // The session is built by hand because control has to return while the list is still
        // loading. The restored branch makes no login model: the session has to sign in from what
        // the data directory holds.
        if (restored) {
            me->session = std::make_unique<RiZevadoRED>(kApp, me->data.path(), &me->rec);
        } else {
            me->session = std::make_unique<RiZevadoRED>(kApp, me->data.path(), &me->rec);
            me->login = std::make_unique<UserRegisterLoginModel>(&me->rec);
            me->login->loginUserWithEmail(me->email, kPassword);
        }
        // Sent as soon as the channel is signed in, while the list loads.
        QJsonObject payload = PushPayload(QStringLiteral("BCA"));
        // Makes this payload unlike any other, so the equality check further down shows that it
        // arrived whole, with even a field outside "aps" kept.
        payload.insert("marker", QStringLiteral("during the load"));
        // Repeats the call until the service reports a receiver, and stops at the first success.
        // Just one push is therefore delivered, which the later count of one notification relies
        // on.
        QVERIFY(QTest::qWaitFor(
            [&] { return drive(QStringLiteral("driver.sendPush"), args({{"user_id", me->id}, {"payload", payload}})).value("sent").toInt() > 0; },
            20000));
        // Guards the test's own premise: had the list already been there, the push would not have
        // come during the load and the checks on its order would prove nothing.
        QVERIFY(me->session->userState() != 2);
        QVERIFY(QTest::qWaitFor([&] { return me->session->userState() == 2; }, 90000));
        // Usable from the first page on: a list of one page is whole, a long one comes in after.
        if (count < 100)
            QCOMPARE(atStateTwo, count + 1);
        else
            QVERIFY2(atStateTwo > 0 && atStateTwo < count + 1, qPrintable(QString::number(atStateTwo)));
        // Both the count and the payload matter: a push held back during the load must be neither
        // lost nor shown twice.
        QTRY_COMPARE_WITH_TIMEOUT(me->rec.notifications.size(), 1, 10000);
        QCOMPARE(payloadOf(me->rec.notifications.first()), payload);
        // Shown once the session is up with its first page.
        QVERIFY(me->rec.events.indexOf(QStringLiteral("state:2")) < me->rec.events.indexOf(QStringLiteral("notification")));
        // Every binder of the later pages is told to the live model once, as
        // listed: there before the session, none of them new.
        QTRY_COMPARE_WITH_TIMEOUT(int(later.boards.size()), count + 1 - atStateTwo, 60000);
        // Counts the recorded events by prefix, since each event carries the binder's id after the
        // colon.
        auto told = [&](const char* kind) {
            return int(std::count_if(later.events.cbegin(), later.events.cend(),
                                     [kind](const QString& e) { return e.startsWith(QLatin1String(kind)); }));
        };
        // With 10 binders the first page holds all 11, so nothing is left to tell. With 10000 it
        // is 10001 less the first page; a page of 500, say, would leave 9501. Telling them as
        // "created" would pass old binders off as new ones.
        QCOMPARE(told("listed:"), count + 1 - atStateTwo);
        QCOMPARE(told("created:"), 0);
        // The number of callbacks alone would not notice one binder told twice and another left
        // out; the number of distinct ids does.
        QSet<QString> ids;
        for (const CUserBoardPtr& b : std::as_const(later.boards))
            ids.insert(b->getBoardId());
        QCOMPARE(int(ids.size()), count + 1 - atStateTwo);
        QCOMPARE(int(laterModel->getConversations().size()), count + 1);
        QVERIFY(laterModel->getUserBoardByBoardId(shared));

        // The list whole, the changes of binders, contacts and meets reach
        // the model as they come, a long list's as a short one's.
        later.events.clear();
        drive(QStringLiteral("driver.comment"), args({{"board_id", shared}, {"user_id", other}, {"text", QStringLiteral("After the list")}}));
        QTRY_VERIFY_WITH_TIMEOUT(later.events.contains(QStringLiteral("updated:") + shared), 10000);
        QCOMPARE(laterModel->getUserBoardByBoardId(shared)->getUnreadFeedCount(), 1);
        drive(QStringLiteral("driver.putContact"), args({{"user_id", me->id}, {"id", other}, {"name", QStringLiteral("Bob Later")}}));
        // Either event will do: the point is that contact changes get through after the load, not
        // whether this person already counted as a contact.
        QTRY_VERIFY_WITH_TIMEOUT(later.events.contains(QStringLiteral("contactCreated:") + other)
                                     || later.events.contains(QStringLiteral("contactUpdated:") + other),
                                 10000);
        const QString meet = drive(QStringLiteral("driver.startMeet"), args({{"user_id", other}, {"name", QStringLiteral("Late meet")}, {"member_ids", QJsonArray{me->id}}}))
                                 .value("board_id")
                                 .toString();
        // With an empty id the next wait would look for a bare "created:" and time out, hiding
        // that the meet was never started.
        QVERIFY(!meet.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(later.events.contains(QStringLiteral("created:") + meet), 10000);
        drive(QStringLiteral("driver.endMeet"), args({{"board_id", meet}}));
        QTRY_VERIFY_WITH_TIMEOUT(later.events.contains(QStringLiteral("deleted:") + meet), 10000);
        laterModel->cleanup();
        // The callback holds references to locals of this function, which are destroyed before the
        // Member and its session. Clearing it keeps a late event from reaching them.
        me->rec.onEvent = nullptr;
    }

    // A list that cannot be loaded is no empty list.
    void aFailedListIsNoSignIn()
    {
        auto me = signIn();
        board(me->id, QStringLiteral("Only binder"), {});
        // The fault must be armed before the login asks for its list. It hits a single call: the
        // second attempt below succeeds without anything being disarmed.
        drive(QStringLiteral("driver.armFault"), args({{"op", QStringLiteral("board.snapshot")}, {"kind", QStringLiteral("fail")}, {"code", 500}, {"message", QStringLiteral("Service error.")}}));
        me->session = std::make_unique<RiZevadoRED>(kApp, me->data.path(), &me->rec);
        me->login = std::make_unique<UserRegisterLoginModel>(&me->rec);
        me->login->loginUserWithEmail(me->email, kPassword);
        // The code and the message are those of the armed fault, so the application gets the
        // service's own answer as the reason for the failed login.
        QVERIFY(QTest::qWaitFor([&] { return me->rec.events.contains(QStringLiteral("loginFailed:500:Service error.")); }, 20000));
        QVERIFY(!me->rec.events.contains(QStringLiteral("state:2")));
        // The account and password were right, yet the session must fall back to state 0 and leave
        // no session.json, or the next start would restore a sign-in that never completed.
        QCOMPARE(me->session->userState(), 0);
        QVERIFY(!QFile::exists(QDir(me->data.path()).filePath(QStringLiteral("session.json"))));
        // The next attempt gets the list.
        me->login->loginUserWithEmail(me->email, kPassword);
        // The same session and login model are used again, so the failure must have left both of
        // them usable.
        QVERIFY(QTest::qWaitFor([&] { return me->session->userState() == 2; }, 20000));
        UserContactModel contacts(nullptr);
        QCOMPARE(contacts.getConversations().size(), 1);
        contacts.cleanup();
    }

    // A restored session keeps state 1 until its list is here.
    void aRestoredSessionWaitsForItsList()
    {
        auto me = signIn();
        board(me->id, QStringLiteral("Only binder"), {});
        QVERIFY(start(*me));
        me->login.reset();
        me->session.reset();
        // Fails the first request for the list. There is no login model and the test does not try
        // again, so reaching state 2 below means the session asked a second time by itself.
        drive(QStringLiteral("driver.armFault"), args({{"op", QStringLiteral("board.snapshot")}, {"kind", QStringLiteral("fail")}, {"code", 500}, {"message", QStringLiteral("Service error.")}}));
        // The count is taken inside the callback: the value 1 shows that the list was there when
        // state 2 was announced, and 0 would mean the failed load had passed for an empty list.
        int atStateTwo = -1;
        me->rec.onEvent = [&](const QString& e) {
            if (e == QLatin1String("state:2")) {
                UserContactModel contacts(nullptr);
                atStateTwo = int(contacts.getConversations().size());
                contacts.cleanup();
            }
        };
        me->session = std::make_unique<RiZevadoRED>(kApp, me->data.path(), &me->rec);
        QVERIFY(QTest::qWaitFor([&] { return me->session->userState() == 2; }, 30000));
        QCOMPARE(atStateTwo, 1);
        me->rec.onEvent = nullptr;
    }

    // The user acts through the SDK and Bob through a wire client with a connection of his own, so
    // each direction is checked where it arrives: his incoming messages, and this side's callbacks
    // and notifications.
    void commentsReachTheOtherMember()
    {
        auto me = signIn();
        QString otherEmail;
        const QString other = newAccount(&otherEmail, QStringLiteral("Bob"));
        const QString b = board(other, QStringLiteral("Chat room"), {me->id});
        QVERIFY(start(*me));
        WireClient bob;
        QVERIFY(bob.connectTo(m_service->port()));
        QVERIFY(bob.signIn(otherEmail, kPassword));
        ConversationRecorder rec;
        UserContactModel contacts(&rec);
        const CUserBoardPtr board = contacts.getUserBoardByBoardId(b);
        QVERIFY(board);

        // The model is dropped at once; the comment still goes out.
        auto view = std::make_unique<BoardViewModel>(nullptr, board);
        // An accepted instant comment answers 10001, not the 0 that createCommentOffline() gives;
        // a refused one answers 400 as elsewhere.
        QCOMPARE(view->createInstantComment(QStringLiteral("hello from me")), 10001);
        view.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!bob.named(QStringLiteral("push")).isEmpty(), 5000);
        const QJsonObject push = bob.named(QStringLiteral("push")).first().value("payload").toObject();
        QCOMPARE(codeOf(push), QStringLiteral("BCA"));
        QCOMPARE(push.value("request").toObject().value("object").toObject().value("board").toObject().value("id").toString(), b);
        // The push and the change of the binder are separate messages, so having the first does
        // not mean the second is here, and each gets its own wait.
        QTRY_VERIFY_WITH_TIMEOUT(!bob.named(QStringLiteral("conversation.updated")).isEmpty(), 5000);
        const QJsonObject seen = bob.named(QStringLiteral("conversation.updated")).last().value("board").toObject();
        QCOMPARE(seen.value("last_feed").toObject().value("board_comment").toObject().value("text").toString(), QStringLiteral("hello from me"));
        QCOMPARE(seen.value("unread").toInt(), 1);

        // Bob answers from his client: a change callback and a push on my side.
        QCOMPARE(bob.call(QStringLiteral("comment.create"), args({{"board_id", b}, {"text", QStringLiteral("hi back")}})).value("code").toInt(-1), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!me->rec.notifications.isEmpty(), 5000);
        QCOMPARE(codeOf(payloadOf(me->rec.notifications.last())), QStringLiteral("BCA"));
        QTRY_VERIFY_WITH_TIMEOUT(rec.of(b).contains(QStringLiteral("updated")), 5000);
        QCOMPARE(rec.boards.last(), board);  // the same object, updated in place
        // Reads through the pointer fetched before any comment was made. No new lookup is needed
        // because the change is applied to that object.
        QTRY_COMPARE_WITH_TIMEOUT(board->getLastFeed()->getBoardComment()->getText(), QStringLiteral("hi back"), 5000);
        QVERIFY(board->getUnreadFeedCount() >= 1);

        // The driver lists the comments this user wrote. One entry shows that dropping the view
        // neither lost the comment nor sent it twice, and Bob's answer is not among them.
        const QJsonArray mine = drive(QStringLiteral("driver.comments"), args({{"user_id", me->id}})).value("comments").toArray();
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine.first().toObject().value("text").toString(), QStringLiteral("hello from me"));

        // Text of nothing but spaces is refused at the call, with no callback needed to learn of
        // it.
        BoardViewModel refused(nullptr, board);
        QCOMPARE(refused.createInstantComment(QStringLiteral("  ")), 400);
        // This binder object is made from JSON and belongs to no list of the session, so holding a
        // CUserBoard is not enough to comment on it.
        BoardViewModel detached(nullptr, CUserBoard::fromJson(args({{"id", QStringLiteral("Bnothere")}})));
        QCOMPARE(detached.createInstantComment(QStringLiteral("x")), 400);
    }

    // Comments are left in the outbox under the data directory and go out from there. The test
    // follows them to the service, checks order and uuid, and then sees the outbox emptied.
    void offlineCommentsAreSentOnceInOrder()
    {
        auto me = signIn();
        const QString other = newAccount();
        const QString b = board(other, QStringLiteral("Offline"), {me->id});
        QVERIFY(start(*me));
        UserContactModel contacts(nullptr);
        BoardViewModel view(nullptr, contacts.getUserBoardByBoardId(b));
        QCOMPARE(view.createCommentOffline(QStringLiteral("one"), QString(), 0, QString()), 0);
        // A uuid chosen by the caller is kept as it is, which is what allows the same comment to
        // be sent again further down.
        QCOMPARE(view.createCommentOffline(QStringLiteral("two"), QString(), 0, QStringLiteral("FIXED-UUID-1")), 0);
        QCOMPARE(view.createCommentOffline(QString(), QString(), 0, QString()), 400);
        QJsonArray sent;
        // The macro evaluates its expression again on each try, so the assignment inside it leaves
        // in "sent" the very answer that satisfied the condition.
        QTRY_VERIFY_WITH_TIMEOUT((sent = drive(QStringLiteral("driver.comments"), args({{"user_id", me->id}})).value("comments").toArray()).size() == 2, 5000);
        QCOMPARE(sent.at(0).toObject().value("text").toString(), QStringLiteral("one"));
        QCOMPARE(sent.at(1).toObject().value("uuid").toString(), QStringLiteral("FIXED-UUID-1"));
        QVERIFY(sent.at(1).toObject().value("offline").toBool());
        // The service may hold the comments a moment before the files are removed, hence a wait of
        // its own. A file left behind would be a comment still waiting to be sent.
        QTRY_VERIFY_WITH_TIMEOUT(QDir(me->data.filePath(QStringLiteral("outbox"))).entryList(QDir::Files).isEmpty(), 5000);

        // The same uuid again (a resend after a lost answer) is stored once.
        WireClient again;
        QVERIFY(again.connectTo(m_service->port()));
        QVERIFY(again.signIn(me->email, kPassword));
        const QJsonObject dup = again.call(QStringLiteral("comment.create"),
                                           args({{"board_id", b}, {"text", QStringLiteral("two")}, {"uuid", QStringLiteral("FIXED-UUID-1")}, {"offline", true}}));
        // The repeat is answered as a duplicate, not as an error, so a client that lost the first
        // answer can treat it as done. The count after it stays at 2.
        QVERIFY(dup.value("result").toObject().value("duplicate").toBool());
        QCOMPARE(drive(QStringLiteral("driver.comments"), args({{"user_id", me->id}})).value("comments").toArray().size(), 2);
    }

    void invitationsAreAcceptedAndDeclined()
    {
        auto me = signIn();
        const QString other = newAccount(nullptr, QStringLiteral("Iris"));
        QVERIFY(start(*me));
        ConversationRecorder rec;
        UserContactModel contacts(&rec);
        // Has no callback object: what it does shows through the other model's recorder, since
        // both models work on the same session's binders.
        BoardListViewModel list(nullptr);
        const QString first = board(other, QStringLiteral("Roadmap"), {});
        const QString second = board(other, QStringLiteral("Retro"), {});
        drive(QStringLiteral("driver.invite"), args({{"board_id", first}, {"user_id", other}, {"member_id", me->id}}));
        // The binder existed before, without this user in it; the invitation is what makes it
        // appear, and so it is told as "created", not "updated".
        QTRY_VERIFY_WITH_TIMEOUT(!rec.of(first).isEmpty(), 5000);
        QCOMPARE(rec.of(first).first(), QStringLiteral("created"));
        const CUserBoardPtr invited = rec.boards.first();
        QCOMPARE(invited->getStatus(), 10);
        QTRY_VERIFY_WITH_TIMEOUT(!me->rec.notifications.isEmpty(), 5000);
        const QJsonObject bia = payloadOf(me->rec.notifications.last());
        QCOMPARE(codeOf(bia), QStringLiteral("BIA"));
        const QJsonObject alert = bia.value("aps").toObject().value("alert").toObject();
        QVERIFY(alert.contains("loc-key"));
        QCOMPARE(alert.value("loc-args").toArray().at(1).toString(), QStringLiteral("Roadmap"));

        QCOMPARE(list.acceptBoard(invited), 0);
        // The 0 above only says that the request was taken. The status changes later, on the
        // object already held, together with an "updated" callback.
        QTRY_VERIFY_WITH_TIMEOUT(invited->getStatus() == 0 && rec.of(first).contains(QStringLiteral("updated")), 5000);
        QCOMPARE(list.acceptBoard(invited), 400);  // no longer an invitation

        drive(QStringLiteral("driver.invite"), args({{"board_id", second}, {"user_id", other}, {"member_id", me->id}}));
        QTRY_VERIFY_WITH_TIMEOUT(contacts.getUserBoardByBoardId(second), 5000);
        QCOMPARE(list.declineBoardWithId(second), 0);
        // For this user a declined invitation is a removed binder: the callback is "deleted" and
        // the lookup by id no longer finds it.
        QTRY_VERIFY_WITH_TIMEOUT(rec.of(second).contains(QStringLiteral("deleted")), 5000);
        QVERIFY(!contacts.getUserBoardByBoardId(second));
        QCOMPARE(list.acceptBoardWithId(QStringLiteral("Bunknown")), 400);

        QStringList kinds;
        for (const QJsonValue& r : drive(QStringLiteral("driver.invitations"), args({{"user_id", me->id}})).value("records").toArray())
            kinds.append(r.toObject().value("kind").toString());
        // The order is that of the calls. There are just four records, so neither the second
        // accept nor the one for the unknown id left a trace at the service.
        QCOMPARE(kinds, (QStringList{"invited", "accepted", "invited", "declined"}));
    }

    void meetsRingFollowTheRosterAndEnd()
    {
        auto me = signIn();
        const QString host = newAccount(nullptr, QStringLiteral("Hana"));
        QVERIFY(start(*me));
        ConversationRecorder rec;
        UserContactModel contacts(&rec);

        const QJsonObject started = drive(QStringLiteral("driver.startMeet"),
                                          args({{"user_id", host}, {"name", QStringLiteral("Stand-up")}, {"member_ids", QJsonArray{me->id}}}));
        const QString meet = started.value("board_id").toString();
        const QString key = started.value("session_key").toString();
        QVERIFY(!key.isEmpty());
        // The whole list is compared, so a meet that was announced twice, or created and then
        // updated, would fail.
        QTRY_COMPARE_WITH_TIMEOUT(rec.of(meet), QStringList{QStringLiteral("created")}, 5000);
        const CUserBoardPtr board = rec.boards.last();
        QVERIFY(board->isMeet() && board->isMeetStarted() && !board->isMeetEnded());
        QCOMPARE(board->getSessionKey(), key);
        QVERIFY(board->getStartTime() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(!me->rec.notifications.isEmpty(), 5000);
        const QJsonObject mia = payloadOf(me->rec.notifications.last());
        QCOMPARE(codeOf(mia), QStringLiteral("MIA"));
        // The push carries the same key as the binder and the driver's answer, and this key is
        // what a LiveSessionModel is built from.
        QCOMPARE(mia.value("request").toObject().value("action").toObject().value("session_key").toString(), key);

        ConversationRecorder roster;
        LiveSessionModel live(&roster, key);
        // The host enters first on purpose: the event list expected below holds the user's own
        // entry alone, so other people's entries must not be reported.
        const QString hostEntry = drive(QStringLiteral("driver.rosterEnter"), args({{"session_key", key}, {"user_id", host}})).value("roster_id").toString();
        const QString myEntry = drive(QStringLiteral("driver.rosterEnter"),
                                      args({{"session_key", key}, {"user_id", me->id}, {"device", QStringLiteral("phone")}}))
                                    .value("roster_id")
                                    .toString();
        QTRY_COMPARE_WITH_TIMEOUT(roster.events, QStringList{QStringLiteral("rosterEnter:") + me->id}, 5000);
        // A model made while the user is in the roster hears it once at start.
        ConversationRecorder late;
        LiveSessionModel lateLive(&late, key);
        QTRY_COMPARE_WITH_TIMEOUT(late.events, QStringList{QStringLiteral("rosterEnter:") + me->id}, 5000);
        // Takes this model out before the leaving and ending below, which are followed on the
        // first roster model.
        lateLive.cleanup();
        drive(QStringLiteral("driver.rosterLeave"), args({{"roster_id", myEntry}}));
        drive(QStringLiteral("driver.rosterLeave"), args({{"roster_id", hostEntry}}));
        // Two people leave, but the list grows from one event to two: again the user's own leaving
        // alone is told.
        QTRY_COMPARE_WITH_TIMEOUT(roster.events.size(), 2, 5000);
        QCOMPARE(roster.events.last(), QStringLiteral("rosterLeft:") + me->id);

        drive(QStringLiteral("driver.endMeet"), args({{"board_id", meet}}));
        QTRY_COMPARE_WITH_TIMEOUT(roster.events.size(), 3, 5000);
        QCOMPARE(roster.events.last(), QStringLiteral("sessionEnded"));
        QTRY_VERIFY_WITH_TIMEOUT(rec.of(meet).contains(QStringLiteral("deleted")), 5000);
        // The object handed over with "deleted" already knows that the meet has ended, although
        // the lookup by id no longer returns it.
        QVERIFY(rec.boards.last()->isMeetEnded());
        QVERIFY(!contacts.getUserBoardByBoardId(meet));

        // A meet the user never entered.
        const QJsonObject second = drive(QStringLiteral("driver.startMeet"), args({{"user_id", host}, {"member_ids", QJsonArray{me->id}}}));
        ConversationRecorder missed;
        LiveSessionModel missedLive(&missed, second.value("session_key").toString());
        // Gives the model time to start while the meet is still running. Ended too early, it would
        // look like the finished meet below, where "sessionEnded" comes alone and "notJoin" is
        // missing.
        QTest::qWait(200);
        drive(QStringLiteral("driver.endMeet"), args({{"board_id", second.value("board_id")}}));
        QTRY_COMPARE_WITH_TIMEOUT(missed.events, (QStringList{"notJoin", "sessionEnded"}), 5000);

        // Already over, and no key at all.
        ConversationRecorder over;
        LiveSessionModel overLive(&over, key);
        ConversationRecorder none;
        LiveSessionModel noneLive(&none, QString());
        QTRY_COMPARE_WITH_TIMEOUT(over.events, QStringList{QStringLiteral("sessionEnded")}, 5000);
        // Silence cannot be awaited as an event can, so a short pause gives a wrong callback the
        // chance to show up before the list is checked.
        QTest::qWait(200);
        QVERIFY(none.events.isEmpty());

        // A scheduled meet comes as an invitation.
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        // JSON numbers are doubles. Milliseconds since 1970, about 1.7 trillion, lie far below
        // 2^53 and pass through exactly, so the start time can be compared for equality below. The
        // meet starts in an hour and lasts 30 minutes.
        const QString scheduled = drive(QStringLiteral("driver.scheduleMeet"),
                                        args({{"user_id", host}, {"name", QStringLiteral("Planning")}, {"invitee_ids", QJsonArray{me->id}}, {"start_ms", double(at)}, {"end_ms", double(at + 1800 * 1000)}}))
                                      .value("board_id")
                                      .toString();
        QTRY_VERIFY_WITH_TIMEOUT(contacts.getUserBoardByBoardId(scheduled), 5000);
        const CUserBoardPtr planned = contacts.getUserBoardByBoardId(scheduled);
        QCOMPARE(planned->getStatus(), 10);
        QCOMPARE(planned->getScheduledStartTime(), quint64(at));
        QVERIFY(planned->isMeet() && !planned->isMeetStarted());
        // last() is read anew on each try, because the notifications of the earlier meets may
        // still be the latest ones when the binder arrives.
        QTRY_COMPARE_WITH_TIMEOUT(codeOf(payloadOf(me->rec.notifications.last())), QStringLiteral("MVA"), 5000);
        QCOMPARE(payloadOf(me->rec.notifications.last()).value("aps").toObject().value("alert").toObject().value("loc-args").toArray().size(), 3);
    }

    void changesReachEveryModelAndCleanupStopsQueued()
    {
        auto me = signIn();
        const QString other = newAccount();
        const QString b = board(other, QStringLiteral("Shared"), {me->id});
        QVERIFY(start(*me));
        // Declared ahead of the models so that the recorders outlive them. The order of the models
        // matters too: the first one made is called first, and its callback cleans up the second
        // before that one's turn.
        ConversationRecorder first, second, third;
        UserContactModel m1(&first);
        auto m2 = std::make_unique<UserContactModel>(&second);
        UserContactModel m3(&third);
        BoardListViewModel list(nullptr);
        // The second model's callback is already queued when the first one runs.
        first.onEvent = [&](const QString&) { m2->cleanup(); };
        drive(QStringLiteral("driver.comment"), args({{"board_id", b}, {"user_id", other}, {"text", QStringLiteral("ping")}}));
        // The third model was made after the second, so its event shows that delivery went on past
        // the model that was cleaned up.
        QTRY_VERIFY_WITH_TIMEOUT(!third.events.isEmpty(), 5000);
        // Leaves room for a callback to the second model, or a repeated one to the first, to
        // arrive before both are ruled out.
        QTest::qWait(100);
        QCOMPARE(first.of(b), QStringList{QStringLiteral("updated")});
        QVERIFY(second.events.isEmpty());
        // One change, one object: the models hand out the same pointer rather than a copy each,
        // and the binder list holds that pointer as well.
        QCOMPARE(first.boards.first(), third.boards.first());
        QVERIFY(list.getBoards().contains(first.boards.first()));
        QCOMPARE(m1.getUserBoardByBoardId(b), first.boards.first());
        QCOMPARE(m2->getConversations().size(), 0);  // a cleaned-up model answers nothing
    }

    void aBinderThatComesBackIsANewObject()
    {
        auto me = signIn();
        const QString other = newAccount();
        const QString b = board(other, QStringLiteral("Comeback"), {me->id});
        QVERIFY(start(*me));
        ConversationRecorder rec;
        UserContactModel contacts(&rec);
        // Kept across the removal. It lets the test show that the "deleted" callback hands out
        // this very object, and that the returning binder is a different one.
        const CUserBoardPtr before = contacts.getUserBoardByBoardId(b);
        drive(QStringLiteral("driver.removeMember"), args({{"board_id", b}, {"user_id", other}, {"member_id", me->id}}));
        QTRY_VERIFY_WITH_TIMEOUT(rec.of(b).contains(QStringLiteral("deleted")), 5000);
        QCOMPARE(rec.boards.last(), before);
        QCOMPARE(before->getBoardName(), QStringLiteral("Comeback"));  // detached, still answers
        drive(QStringLiteral("driver.addMember"), args({{"board_id", b}, {"user_id", other}, {"member_id", me->id}}));
        QTRY_VERIFY_WITH_TIMEOUT(rec.of(b).contains(QStringLiteral("created")), 5000);
        const CUserBoardPtr after = contacts.getUserBoardByBoardId(b);
        QVERIFY(after && after != before);
        // Binder events alone are recorded here, so events and boards grow in step and the index
        // of an event finds the object that came with it.
        QCOMPARE(rec.boards.at(rec.events.indexOf(QStringLiteral("created:") + b)), after);
    }

    void listSearchPagesAndFails()
    {
        auto me = signIn();
        QVERIFY(start(*me));
        ConversationRecorder rec;
        BoardListViewModel list(&rec);
        UserContactModel contacts(nullptr);
        // Three of the four names match "alpha" once case and accents are ignored: "Alpha report",
        // "alpha plan" and "Älpha notes".
        for (const QString& name : {QStringLiteral("Alpha report"), QStringLiteral("alpha plan"), QStringLiteral("Älpha notes"), QStringLiteral("Beta")})
            board(me->id, name, {});
        QTRY_COMPARE_WITH_TIMEOUT(contacts.getConversations().size(), 4, 5000);
        // The arguments after the keyword are the start and the page size. From 0 with 2 gives two
        // of the three matches; from 2 with 10 gives the one that is left.
        QCOMPARE(list.searchBoardWithKeyword(QStringLiteral("alpha"), 0, 2), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, QStringList{QStringLiteral("listSearch:alpha:2")}, 5000);
        // Results are the objects the contact model already holds, not new ones built from the
        // answer, so later changes show in them too.
        for (const CUserBoardPtr& b : rec.searchBoards)
            QCOMPARE(contacts.getUserBoardByBoardId(b->getBoardId()), b);
        QCOMPARE(list.searchBoardWithKeyword(QStringLiteral("alpha"), 2, 10), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events.last(), QStringLiteral("listSearch:alpha:1"), 5000);

        QCOMPARE(list.searchBoardWithKeyword(QString(), 0, 10), 400);
        QCOMPARE(list.searchBoardWithKeyword(QStringLiteral("alpha"), 0, 0), 400);
        drive(QStringLiteral("driver.armFault"), args({{"op", QStringLiteral("board.search")}, {"code", 500}}));
        // The call answers 0 although the search will fail: the return value covers only what can
        // be judged at once, and the service's error comes through the callback.
        QCOMPARE(list.searchBoardWithKeyword(QStringLiteral("beta"), 0, 5), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rec.events.last(), QStringLiteral("listSearchFailed:beta:500"), 5000);
        QTest::qWait(200);
        QCOMPARE(rec.events.size(), 3);  // the two refusals sent nothing

        // A new binder: owner, editor rights, the user alone.
        ConversationRecorder created;
        // A new model with a recorder of its own: binders already in the list are not told to it,
        // so the single event expected below belongs to the new binder.
        UserContactModel watcher(&created);
        QCOMPARE(list.createBoardWithName(QStringLiteral("Fresh ideas")), 0);
        QCOMPARE(list.createBoardWithName(QString()), 400);
        QTRY_COMPARE_WITH_TIMEOUT(created.events.size(), 1, 5000);
        const CUserBoardPtr fresh = created.boards.first();
        QCOMPARE(fresh->getBoardName(), QStringLiteral("Fresh ideas"));
        QCOMPARE(fresh->getAccessType(), 300);
        QCOMPARE(fresh->getStatus(), 0);
        QVERIFY(!fresh->isMeet() && !fresh->isPrivateConversation());
        QCOMPARE(fresh->getBoardMembersCount(), 1);
        const QJsonArray made = drive(QStringLiteral("driver.boardsCreated"), args({{"user_id", me->id}})).value("records").toArray();
        // The four binders set up through the driver may be recorded for this user as well, so the
        // newest record is the one compared.
        QCOMPARE(made.last().toObject().value("board_id").toString(), fresh->getBoardId());
    }

    // The search is started right after the view is made, before its content has been waited for.
    // It is accepted with 0 and answered in one callback with comments, pages and to-dos together.
    void boardSearchWaitsForTheLoadAndFails()
    {
        auto me = signIn();
        const QString other = newAccount();
        const QString b = board(other, QStringLiteral("Finance"), {me->id});
        drive(QStringLiteral("driver.comment"), args({{"board_id", b}, {"user_id", other}, {"text", QStringLiteral("The budget numbers are in")}}));
        drive(QStringLiteral("driver.comment"), args({{"board_id", b}, {"user_id", other}, {"text", QStringLiteral("Lunch?")}}));
        // The group's sequence number is needed to place the next page inside it. It travels as a
        // JSON double in both directions.
        const qint64 group = qint64(drive(QStringLiteral("driver.addPage"), args({{"board_id", b}, {"user_id", other}, {"name", QStringLiteral("Reports")}, {"is_group", true}})).value("sequence").toDouble());
        drive(QStringLiteral("driver.addPage"), args({{"board_id", b}, {"user_id", other}, {"name", QStringLiteral("Büdget.pdf")}, {"type", 50}, {"group_sequence", double(group)}}));
        drive(QStringLiteral("driver.addPage"), args({{"board_id", b}, {"user_id", other}, {"name", QStringLiteral("photo.png")}}));
        drive(QStringLiteral("driver.addTodo"), args({{"board_id", b}, {"user_id", other}, {"name", QStringLiteral("Budget review")}}));
        QVERIFY(start(*me));
        UserContactModel contacts(nullptr);
        const CUserBoardPtr board = contacts.getUserBoardByBoardId(b);
        ConversationRecorder rec;
        BoardViewModel view(&rec, board);
        QCOMPARE(view.searchBoardWithKeyword(QStringLiteral("budget")), 0);
        // One hit of each kind: "Lunch?", the group "Reports" and "photo.png" do not match, while
        // "Büdget.pdf" does with its accent ignored and although it lies inside a group.
        QTRY_COMPARE_WITH_TIMEOUT(rec.events, QStringList{QStringLiteral("boardSearch:budget:1/1/1")}, 5000);
        QCOMPARE(rec.boards.last(), board);
        QCOMPARE(rec.searchFeeds.first()->getBoardComment()->getText(), QStringLiteral("The budget numbers are in"));
        QCOMPARE(rec.searchTodos.first()->getName(), QStringLiteral("Budget review"));
        // Pages were loaded with the model: two at the top, one inside the group.
        const QList<CBoardPagePtr> pages = view.getPages();
        // The group "Reports" and "photo.png". "Büdget.pdf" does not count here, since getPages()
        // leaves out what lies within a group.
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages.first()->isGroup());
        const QList<CBoardPagePtr> inside = view.getPagesWithinGroup(pages.first());
        QCOMPARE(inside.size(), 1);
        QCOMPARE(inside.first(), rec.searchPages.first());  // one object per page
        QCOMPARE(inside.first()->getType(), 50);
        QCOMPARE(view.getUsers().size(), 2);

        QCOMPARE(view.searchBoardWithKeyword(QString()), 400);
        // Here a refusal is returned and also reported through the callback, unlike
        // BoardListViewModel, where a refused search is only returned.
        QTRY_COMPARE_WITH_TIMEOUT(rec.events.last(), QStringLiteral("boardSearchFailed::400"), 5000);
        drive(QStringLiteral("driver.armFault"), args({{"op", QStringLiteral("board.searchIn")}, {"code", 500}}));
        view.searchBoardWithKeyword(QStringLiteral("lunch"));
        QTRY_COMPARE_WITH_TIMEOUT(rec.events.last(), QStringLiteral("boardSearchFailed:lunch:500"), 5000);
        QCOMPARE(rec.boards.last(), board);
        view.cleanup();
        // After cleanup() the same refusal is silent. The final count of three events, one result
        // and two failures, shows that no callback followed.
        QCOMPARE(view.searchBoardWithKeyword(QStringLiteral("x")), 400);
        QTest::qWait(200);
        QCOMPARE(rec.events.size(), 3);
    }

    void readMarkersAccessTimesPresenceAndContacts()
    {
        auto me = signIn();
        const QString other = newAccount(nullptr, QStringLiteral("Pia"));
        // Goes to the driver directly because board() cannot ask for a private binder. It gets no
        // name here, so the rename below is what names it and leaves the unread feed that the test
        // then clears.
        const QString b = drive(QStringLiteral("driver.createBoard"), args({{"user_id", other}, {"is_private", true}, {"member_ids", QJsonArray{me->id}}}))
                              .value("board_id")
                              .toString();
        drive(QStringLiteral("driver.rename"), args({{"board_id", b}, {"user_id", other}, {"name", QStringLiteral("Pia and me")}}));
        QVERIFY(start(*me));
        ConversationRecorder r1, r2;
        UserContactModel m1(&r1);
        UserContactModel m2(&r2);
        const CUserBoardPtr board = m1.getUserBoardByBoardId(b);
        QCOMPARE(board->getUnreadFeedCount(), 1);
        QCOMPARE(board->getLastFeed()->getFeedType(), 101);
        QCOMPARE(board->getLastFeed()->getBoardName(), QStringLiteral("Pia and me"));
        QCOMPARE(m1.clearUnReadMessages(board), 0);
        // The reading was done through the first model, but the second must hear of it too,
        // because both show the same binder.
        QTRY_VERIFY_WITH_TIMEOUT(r1.of(b).contains(QStringLiteral("updated")) && r2.of(b).contains(QStringLiteral("updated")), 5000);
        QCOMPARE(board->getUnreadFeedCount(), 0);
        QCOMPARE(m1.clearUnReadMessages(nullptr), 400);
        // One record for two calls: the one with no binder was refused before it reached the
        // service. The access times below follow the same pattern.
        QCOMPARE(drive(QStringLiteral("driver.readMarkers"), args({{"user_id", me->id}})).value("records").toArray().size(), 1);
        QCOMPARE(UserModelBase::UpdateBoardAccessedTime(board), 0);
        QCOMPARE(UserModelBase::UpdateBoardAccessedTime(nullptr), 400);
        QTRY_COMPARE_WITH_TIMEOUT(drive(QStringLiteral("driver.accessTimes"), args({{"user_id", me->id}})).value("records").toArray().size(), 1, 5000);

        drive(QStringLiteral("driver.setPresence"), args({{"user_id", other}, {"online", true}}));
        // Presence reaches the member object inside the binder already held; nothing is fetched
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(board->getBoardOwner() && board->getBoardOwner()->isUserOnline(), 5000);

        drive(QStringLiteral("driver.putContact"), args({{"user_id", me->id}, {"id", other}, {"name", QStringLiteral("Pia")}}));
        drive(QStringLiteral("driver.putContact"), args({{"user_id", me->id}, {"id", other}, {"department", QStringLiteral("Legal")}}));
        drive(QStringLiteral("driver.deleteContact"), args({{"user_id", me->id}, {"id", other}}));
        // Three steps on one id give created, updated and deleted in that order. The filter keeps
        // out the binder events that the same recorder has collected.
        QTRY_COMPARE_WITH_TIMEOUT(r1.events.filter(QStringLiteral("contact")),
                                  (QStringList{"contactCreated:" + other, "contactUpdated:" + other, "contactDeleted:" + other}), 5000);
        QCOMPARE(r1.contacts.at(1)->getDepartment(), QStringLiteral("Legal"));
        // The same object is handed out from creation to deletion, so the department set in
        // between can still be read after the contact is gone.
        QCOMPARE(r1.contacts.at(0), r1.contacts.at(2));
    }

    void rawPushesPassUnchangedOrAreDropped()
    {
        auto me = signIn();
        QVERIFY(start(*me));
        // Sent ahead of the valid push: once that one has arrived, a count of one shows that the
        // unreadable text produced no notification and did not stop the next.
        drive(QStringLiteral("driver.sendPush"), args({{"user_id", me->id}, {"payload", QStringLiteral("{not json")}}));
        const QJsonObject payload = PushPayload(QStringLiteral("BAA"));
        drive(QStringLiteral("driver.sendPush"), args({{"user_id", me->email}, {"payload", payload}}));
        QTRY_COMPARE_WITH_TIMEOUT(me->rec.notifications.size(), 1, 5000);
        QCOMPARE(payloadOf(me->rec.notifications.first()), payload);
    }

    // Whatever sends the service's records must not choose which local file the
    // application opens: a picture naming a file outside the SDK's cache is
    // dropped, the rest of the record is kept.
    void picturesFromElsewhereAreDropped_data()
    {
        // The column names the place in the record that gets the foreign file, and the second
        // column whether it is written as a plain path or as a file URL. Any other value than
        // "contact", "thumbnail" or "member" falls to the last feed's actor.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("asFileUrl");
        QTest::newRow("member picture path") << QStringLiteral("member") << false;
        QTest::newRow("member picture file url") << QStringLiteral("member") << true;
        QTest::newRow("binder thumbnail path") << QStringLiteral("thumbnail") << false;
        QTest::newRow("binder thumbnail file url") << QStringLiteral("thumbnail") << true;
        QTest::newRow("last feed actor picture") << QStringLiteral("actor") << false;
        QTest::newRow("contact picture path") << QStringLiteral("contact") << false;
        QTest::newRow("contact picture file url") << QStringLiteral("contact") << true;
    }
    // A message like the service's own is sent with one picture pointing outside the cache. A
    // changed name travels in the same message: seeing it proves that the record was taken in, so
    // an empty picture means dropped and not merely late.
    void picturesFromElsewhereAreDropped()
    {
        QFETCH(QString, field);
        QFETCH(bool, asFileUrl);
        auto me = signIn();
        const QString other = newAccount(nullptr, QStringLiteral("Bob"));
        const QString b = board(other, QStringLiteral("Pictures"), {me->id});
        drive(QStringLiteral("driver.comment"), args({{"board_id", b}, {"user_id", other}, {"text", QStringLiteral("hi")}}));
        QVERIFY(start(*me));
        ConversationRecorder r;
        UserContactModel model(&r);

        // A real picture, in a folder of the test's own: drawn if it got through.
        QTemporaryDir elsewhere;
        const QString planted = elsewhere.filePath(QStringLiteral("planted.png"));
        QFile file(planted);
        // The file has to exist with its full content, or an empty picture below could come from a
        // file that cannot be read instead of from the rule under test.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kPng) == kPng.size());
        file.close();
        const QString value = asFileUrl ? QUrl::fromLocalFile(planted).toString() : planted;

        QJsonObject message;
        if (field == QLatin1String("contact")) {
            message = args({{"event", QStringLiteral("contact.created")},
                            {"contact", args({{"id", other}, {"name", QStringLiteral("Bob B")}, {"picture", value}})}});
        } else {
            // Starts from the record the service really sends, so the changed name and the planted
            // picture are the only differences.
            QJsonObject record = serviceBoard(me->id, b);
            QVERIFY(!record.isEmpty());
            record.insert("name", QStringLiteral("Pictures seen"));
            if (field == QLatin1String("thumbnail")) {
                record.insert("thumbnail", value);
            } else if (field == QLatin1String("member")) {
                QJsonArray members = record.value("members").toArray();
                for (qsizetype i = 0; i < members.size(); ++i) {
                    // Elements come out of a QJsonArray as copies, so the changed object has to be
                    // written back into the array, and the array into the record.
                    QJsonObject member = members.at(i).toObject();
                    member.insert("picture", value);
                    members[i] = member;
                }
                record.insert("members", members);
            } else {
                QJsonObject feed = record.value("last_feed").toObject();
                // The comment made before sign-in provides this feed. Without it the record would
                // carry a feed with nothing but a picture, and its absence later would say nothing
                // about the picture.
                QVERIFY(!feed.isEmpty());
                feed.insert("actor_picture", value);
                record.insert("last_feed", feed);
            }
            message = args({{"event", QStringLiteral("conversation.updated")}, {"board", record}});
        }
        const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
        QCOMPARE(drive(QStringLiteral("driver.sendRaw"), args({{"user_id", me->id}, {"text", text}, {"pad", 0}})).value("sent").toInt(), 1);

        if (field == QLatin1String("contact")) {
            QTRY_VERIFY_WITH_TIMEOUT(r.events.contains("contactCreated:" + other), 10000);
            const CUserContactPtr contact = r.contacts.last();
            QCOMPARE(contact->getName(), QStringLiteral("Bob B"));
            QCOMPARE(contact->getProfilePicture2x(), QUrl());
            // The contact row touches no binder, so the waits below, which look for the new binder
            // name, would never be met.
            return;
        }
        const CUserBoardPtr seen = model.getUserBoardByBoardId(b);
        QVERIFY(seen);
        QTRY_COMPARE_WITH_TIMEOUT(seen->getBoardName(), QStringLiteral("Pictures seen"), 10000);
        // The checks from here on run for each of the binder rows, whichever field was planted; no
        // account in this test has a picture of its own.
        QCOMPARE(seen->getBoardThumbnailPath(), QString());
        QCOMPARE(seen->getBoardMembers().size(), 2);
        for (const CBoardUserPtr& member : seen->getBoardMembers())
            QCOMPARE(member->getProfilePicture(), QUrl());
        QVERIFY(seen->getLastFeed());
        QCOMPARE(seen->getLastFeed()->getActorPicture2X(), QUrl());
    }

    // The SDK's own download still lands, beside a record that names a file elsewhere.
    void aDownloadedMemberPictureStillArrives()
    {
        auto me = signIn();
        const QString other = newAccount(nullptr, QStringLiteral("Cai"));
        drive(QStringLiteral("driver.setPicture"), args({{"user_id", other}, {"data", QString::fromLatin1(kPng.toBase64())}}));
        const QString b = board(other, QStringLiteral("Faces"), {me->id});
        QVERIFY(start(*me));
        ConversationRecorder r;
        UserContactModel model(&r);
        const CUserBoardPtr seen = model.getUserBoardByBoardId(b);
        QVERIFY(seen);
        // Walks the members anew on each call, so it can be polled while the binder changes under
        // it. An unknown member gives an empty URL, which fails the prefix checks below.
        const auto pictureOf = [&seen, &other] {
            for (const CBoardUserPtr& member : seen->getBoardMembers())
                if (member->getId() == other)
                    return member->getProfilePicture();
            return QUrl();
        };
        // The closing slash matters: without it a sibling directory whose name merely begins with
        // "cache" would pass as well.
        const QString cache = me->data.filePath(QStringLiteral("cache")) + QLatin1Char('/');
        // The picture is fetched separately and may land after sign-in. Until then the local path
        // is empty and the wait goes on.
        QTRY_VERIFY_WITH_TIMEOUT(pictureOf().toLocalFile().startsWith(cache), 10000);
        QFile cached(pictureOf().toLocalFile());
        QVERIFY(cached.open(QIODevice::ReadOnly));
        QCOMPARE(cached.readAll(), kPng);

        QTemporaryDir elsewhere;
        QJsonObject record = serviceBoard(me->id, b);
        QJsonArray members = record.value("members").toArray();
        for (qsizetype i = 0; i < members.size(); ++i) {
            QJsonObject member = members.at(i).toObject();
            // The file is never created: the path alone, outside the cache, is what must be turned
            // down.
            member.insert("picture", elsewhere.filePath(QStringLiteral("planted.png")));
            members[i] = member;
        }
        record.insert("members", members);
        record.insert("name", QStringLiteral("Faces seen"));
        const QString text = QString::fromUtf8(
            QJsonDocument(args({{"event", QStringLiteral("conversation.updated")}, {"board", record}})).toJson(QJsonDocument::Compact));
        drive(QStringLiteral("driver.sendRaw"), args({{"user_id", me->id}, {"text", text}, {"pad", 0}}));
        QTRY_COMPARE_WITH_TIMEOUT(seen->getBoardName(), QStringLiteral("Faces seen"), 10000);
        // Dropping the foreign path must not cost the picture already downloaded: the other member
        // keeps the cached file, and the user, who has none, stays without.
        QVERIFY(pictureOf().toLocalFile().startsWith(cache));
        for (const CBoardUserPtr& member : seen->getBoardMembers())
            if (member->getId() != other)
                QCOMPARE(member->getProfilePicture(), QUrl());
    }

private:
    // The binder as the service sends it to that user.
    QJsonObject serviceBoard(const QString& userId, const QString& boardId)
    {
        // Looks through the binders the driver lists for that user. If the id is not among them
        // the result is an empty object, which callers can test with isEmpty().
        for (const QJsonValue& v : drive(QStringLiteral("driver.boards"), args({{"user_id", userId}})).value("boards").toArray())
            if (v.toObject().value("id").toString() == boardId)
                return v.toObject();
        return {};
    }
    // Builds the shape codeOf() reads, aps / alert / action-loc-key, with two fixed loc-args.
    // Callers can add fields of their own at the top level, as the large-list test does with its
    // marker.
    static QJsonObject PushPayload(const QString& code)
    {
        QJsonObject alert;
        alert.insert("action-loc-key", code);
        alert.insert("loc-args", QJsonArray{QStringLiteral("Ann"), QStringLiteral("Plans")});
        QJsonObject aps;
        aps.insert("alert", alert);
        QJsonObject p;
        p.insert("aps", aps);
        return p;
    }
};

// Supplies main() with the application object and event loop that the waits need. The include
// after it brings in the moc output for a Q_OBJECT class defined in a .cpp file and has to follow
// the class.
QTEST_MAIN(tst_SdkConversations)
#include "tst_SdkConversations.moc"
