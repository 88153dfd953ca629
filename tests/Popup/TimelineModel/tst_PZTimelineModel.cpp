// The timeline against ravelo-service as a process, with another member acting
// through the test driver: each change moves, inserts or removes exactly the
// right row and reports the right unread total.
#include "Popup/PZTimelineFeedSentence.h"
#include "Popup/PZTimelineModel.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserContactModel.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/LocalServiceStart.h"
#include "Support/SdkRecorder.h"
#include "Support/ServiceProcess.h"
#include "Support/TimelineEvents.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kApp = QStringLiteral("Ravelo Mac/2.1/305");
const QString kPassword = QStringLiteral("timeline pass 7");

// Keeps the driver calls short: the pairs become one object, and a key given twice keeps its last
// value.
QJsonObject args(std::initializer_list<std::pair<const char*, QJsonValue>> pairs)
{
    QJsonObject o;
    for (const auto& [k, v] : pairs)
        o.insert(QLatin1String(k), v);
    return o;
}

// The popup's view controller as far as the timeline sees it.
class TimelineRecorder : public QObject, public TimelineEvents {
public:
    // MeetsBy::Name makes the meet events carry names, which is why the tests can expect fixed
    // strings such as "join Standup" although board ids are only known at run time.
    TimelineRecorder()
        : TimelineEvents(MeetsBy::Name)
    {
    }

    QStringList opened;
    // The answer given to the model when it asks to open a binder. clicksOnInvitations() sets it
    // to false to play a popup that refuses.
    bool openAnswer = true;

    // Notes the id before answering, so a refused request is recorded as well.
    bool timelineOpenBoardId(const QString& boardId) override
    {
        opened << boardId;
        return openAnswer;
    }

    // The events since the last call, once they hold an unread report (each
    // conversation callback ends with one).
    QStringList waitForReports()
    {
        // Captures events by reference, because qWaitFor() calls it again and again while new
        // events are being appended.
        const auto reported = [&] {
            return std::any_of(events.cbegin(), events.cend(), [](const QString& e) { return e.startsWith("unread"); });
        };
        // A timeout only warns. The caller then gets whatever did arrive, and its comparison fails
        // with that list in the output.
        if (!QTest::qWaitFor(reported, 10000))
            qWarning() << "no report after" << events;
        QTest::qWait(50);  // nothing more may follow
        // Hands out the events and leaves the list empty, so the next call cannot be satisfied by
        // an old unread report.
        return std::exchange(events, {});
    }
};

}  // namespace

class tst_PZTimelineModel : public QObject {
    Q_OBJECT

private:
    // Declared before m_service because members are destroyed in reverse order: the service object
    // goes first, then the directory it was given.
    QTemporaryDir m_serviceData;
    std::unique_ptr<ServiceProcess> m_service;
    DriverClient m_driver;
    // Never reset between tests. All of them share one service process, so the growing number
    // keeps each e-mail address unique within it.
    int m_accounts = 0;

    // One signed-in user per test.
    QString m_me;
    // The member who acts through the driver. Boards, comments, to-dos and meets come from this
    // user, so they reach m_me as somebody else's changes.
    QString m_other;
    QString m_email;
    std::unique_ptr<QTemporaryDir> m_data;
    // Passed as a raw pointer to both m_session and m_login, so it has to outlive them.
    std::unique_ptr<SdkRecorder> m_sdk;
    std::unique_ptr<RiZevadoRED> m_session;
    std::unique_ptr<UserRegisterLoginModel> m_login;
    std::unique_ptr<TimelineRecorder> m_timeline;
    std::unique_ptr<PZTimelineModel> m_model;

    // Creates a user through the driver and returns the id, which is empty when the answer holds
    // no user_id. The address is handed back only on request, since just the user who signs in
    // needs it.
    QString newAccount(const QString& first, QString* email = nullptr)
    {
        const QString address = QStringLiteral("timeline%1@example.test").arg(++m_accounts);
        if (email)
            *email = address;
        return m_driver
            .result(QStringLiteral("driver.createAccount"),
                    args({{"email", address}, {"password", kPassword}, {"first_name", first}, {"last_name", "Tester"}}))
            .value("user_id")
            .toString();
    }
    // Performs a change as the service sees it and returns its result. A failure is logged but
    // does not stop the test: the caller gets an empty object, and a later check fails on the
    // missing effect.
    QJsonObject drive(const QString& op, const QJsonObject& a)
    {
        const QJsonObject answer = m_driver.call(op, a);
        // An answer without a code reads as -1, so it is reported like a failed one.
        if (answer.value("code").toInt(-1) != 0)
            qWarning() << op << answer;
        // Times are milliseconds: keep one change from sharing its time with the next.
        QTest::qWait(5);
        return answer.value("result").toObject();
    }
    // Creates a binder owned by m_other. Without invited ids m_me is a plain member at once; with
    // them the member list stays empty, so that m_me gets in by invitation only and the binder
    // shows up as one.
    QString topic(const QString& name, const QStringList& invited = {})
    {
        return drive("driver.createBoard", args({{"user_id", m_other}, {"name", name}, {"member_ids", invited.isEmpty() ? QJsonArray{m_me} : QJsonArray{}}, {"invited_ids", QJsonArray::fromStringList(invited)}}))
            .value("board_id")
            .toString();
    }
    void comment(const QString& boardId, const QString& text)
    {
        drive("driver.comment", args({{"board_id", boardId}, {"user_id", m_other}, {"text", text}}));
    }
    // Starts a session in a new, empty directory, so no local data from an earlier test is left.
    // Tests call it after creating their first binders, which are then part of what reload()
    // finds.
    bool signIn()
    {
        m_data = std::make_unique<QTemporaryDir>();
        m_sdk = std::make_unique<SdkRecorder>();
        m_session = std::make_unique<RiZevadoRED>(kApp, m_data->path(), m_sdk.get());
        m_login = std::make_unique<UserRegisterLoginModel>(m_sdk.get());
        m_login->loginUserWithEmail(m_email, kPassword);
        // The login completes asynchronously. qWaitFor() runs the event loop until the session
        // reports state 2, and gives false after ten seconds.
        return QTest::qWaitFor([&] { return m_session->userState() == 2; }, 10000);
    }
    // Follows topicArray(), so a position in the result is also the row number used in the
    // recorded events.
    QStringList names() const
    {
        QStringList out;
        for (const CUserBoardPtr& b : m_model->topicArray())
            out << b->getBoardName();
        return out;
    }
    // Returns the first binder of that name, or null when the list has none; callers have to check
    // before using it.
    CUserBoardPtr listed(const QString& name) const
    {
        for (const CUserBoardPtr& b : m_model->topicArray())
            if (b->getBoardName() == name)
                return b;
        return nullptr;
    }
    // Asks the service rather than the local models, so the reply tests count what was really
    // stored and not what the client believes it sent.
    QJsonArray comments(const QString& boardId)
    {
        return m_driver.result("driver.comments", args({{"user_id", m_me}, {"board_id", boardId}}))
            .value("comments")
            .toArray();
    }

private slots:
    // Starts the one service used by the whole class. If a check fails here, Qt Test runs none of
    // the test functions.
    void initTestCase()
    {
        QVERIFY(m_serviceData.isValid());
        QVERIFY(startLocalService(m_service, m_serviceData.path(), m_driver));
    }

    // Two new accounts per test keep the unread totals independent of what other tests left in the
    // shared service.
    void init()
    {
        m_me = newAccount("Me", &m_email);
        m_other = newAccount("Bob");
        m_timeline = std::make_unique<TimelineRecorder>();
        m_model = std::make_unique<PZTimelineModel>(m_timeline.get());
    }

    // Takes things down users first: the model before the recorder it points to, login and session
    // before the SDK recorder, and the directory last because the session was given its path.
    // m_session is null until signIn() has run, hence the check.
    void cleanup()
    {
        m_model.reset();
        m_timeline.reset();
        m_login.reset();
        if (m_session)
            m_session->cleanup();
        m_session.reset();
        m_sdk.reset();
        m_data.reset();
    }

    // The total is 1 for Older, 2 for Newer and 1 for the invitation itself, which makes 4. Quiet
    // has nothing unread and gets no row. The invitation leads, then the binder with the latest
    // activity.
    void reloadListsInOrderAndReportsTheTotal()
    {
        const QString older = topic("Older");
        comment(older, "one");
        const QString newer = topic("Newer");
        comment(newer, "one");
        comment(newer, "two");
        topic("Quiet");
        topic("Invitation", {m_me});
        QVERIFY(signIn());

        m_model->reload();
        QCOMPARE(names(), (QStringList{"Invitation", "Newer", "Older"}));
        // Reported at once, not only with the first change.
        QCOMPARE(m_timeline->events, (QStringList{"reload", "refresh", "unread 4"}));
        QCOMPARE(m_model->totalUnreadFeedCount(), 4);
    }

    // One long sequence on purpose: each expected row number and total builds on the state the
    // previous step left, so a step added in the middle shifts all that follow.
    void changesMoveInsertOrRemoveTheRightRow()
    {
        const QString first = topic("First");
        comment(first, "hello");
        const QString second = topic("Second");
        comment(second, "hello");
        QVERIFY(signIn());
        m_model->reload();
        QCOMPARE(names(), (QStringList{"Second", "First"}));
        m_timeline->events.clear();

        // A comment moves its binder to the top.
        comment(first, "again");
        // Both binders start with one unread comment, so the third gives 3. The redraw names the
        // old row 1, since it comes before the move to row 0.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"redraw 1", "move 1 0", "unread 3"}));
        QCOMPARE(names(), (QStringList{"First", "Second"}));

        // An invitation goes above every binder of status 0.
        topic("Workshop", {m_me});
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"insert 0 up", "refresh", "unread 4"}));
        QCOMPARE(names(), (QStringList{"Workshop", "First", "Second"}));

        // A meet started by another member rings and is the newest of status 0; meets count nothing.
        drive("driver.startMeet", args({{"user_id", m_other}, {"name", "Standup"}, {"member_ids", QJsonArray{m_me}}}));
        // Row 1 is right below the invitation. The total stays 4 although a row was added.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"join Standup", "insert 1 up", "refresh", "unread 4"}));
        QCOMPARE(names(), (QStringList{"Workshop", "Standup", "First", "Second"}));

        // A to-do added and then completed in the oldest binder brings it up above the meet.
        const qint64 todo = qint64(drive("driver.addTodo", args({{"board_id", second}, {"user_id", m_other}, {"name", "Pay"}}))
                                       .value("sequence")
                                       .toDouble());
        // A missing sequence would read as 0, so this catches a failed addTodo before the number
        // is used below.
        QVERIFY(todo > 0);
        // Second was the last of four rows, so it goes from 3 to 1, stopping under the invitation.
        // The total rises from 4 to 5.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"redraw 3", "move 3 1", "unread 5"}));
        drive("driver.todoEvent",
              args({{"board_id", second}, {"user_id", m_other}, {"todo_sequence", double(todo)}, {"type", 608}}));
        // The binder is already at row 1, the highest place below the invitation, so it is redrawn
        // without a move.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"redraw 1", "unread 6"}));
        QCOMPARE(names(), (QStringList{"Workshop", "Second", "Standup", "First"}));
        const CUserBoardPtr done = listed("Second");
        QVERIFY(done && done->getLastFeed());
        QCOMPARE(PZTimelineFeedSentence::actionDescriptionWithFeedObject(done->getLastFeed(), done), "completed a to-do item.");

        // A deleted binder loses its row.
        drive("driver.deleteBoard", args({{"board_id", first}}));
        // First takes its two unread comments with it: 6 becomes 4, made up of 1 for Workshop and
        // 3 for Second.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"remove 3 down", "refresh", "unread 4"}));
        QCOMPARE(names(), (QStringList{"Workshop", "Second", "Standup"}));
    }

    void endedMeetAndReadBinderLeave()
    {
        const QString chat = topic("Chat");
        comment(chat, "hi");
        QVERIFY(signIn());
        m_model->reload();
        m_timeline->events.clear();
        const QString meet = drive("driver.startMeet", args({{"user_id", m_other}, {"name", "Sync"}, {"member_ids", QJsonArray{m_me}}}))
                                 .value("board_id")
                                 .toString();
        // The result is dropped; the call only drains the events of the start, so that the ones
        // below belong to the end of the meet.
        m_timeline->waitForReports();
        QCOMPARE(names(), (QStringList{"Sync", "Chat"}));

        drive("driver.endMeet", args({{"board_id", meet}}));
        // Waits for the row to go instead of for a report, because reports may come before the one
        // that removes it.
        QVERIFY(QTest::qWaitFor([&] { return !names().contains("Sync"); }, 5000));
        // The list can change before the last callback has been recorded, so the remaining events
        // get a moment to arrive.
        QTest::qWait(50);
        const QStringList ended = std::exchange(m_timeline->events, {});
        // Anything before "unjoin Sync" is skipped; from there on the order is fixed. The
        // remaining total of 1 is the comment in Chat.
        QCOMPARE(ended.mid(ended.indexOf("unjoin Sync")), (QStringList{"unjoin Sync", "remove 0 down", "refresh", "unread 1"}));

        // A click opens the binder and marks it read: its row goes.
        m_model->tableViewDidClickedRow(0);
        QCOMPARE(m_timeline->opened, QStringList{chat});
        // Rows slide left when the user deals with them by opening or accepting, and down when
        // they are deleted, ended or declined.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"remove 0 left", "refresh", "unread 0"}));
        QVERIFY(names().isEmpty());
    }

    // A single click must not open an invitation, a double click does. Rows outside the list, 7
    // and -1 here, must be ignored by both.
    void clicksOnInvitations()
    {
        const QString invite = topic("Invite", {m_me});
        QVERIFY(signIn());
        m_model->reload();
        m_model->tableViewDidClickedRow(0);
        m_model->tableViewDidClickedRow(7);
        QVERIFY(m_timeline->opened.isEmpty());

        m_timeline->openAnswer = false;
        m_model->doubleClickCell(0);
        QCOMPARE(m_timeline->opened, QStringList{invite});
        m_model->doubleClickCell(-1);
        // Still the one request from the refused double click, so row -1 never reached the popup.
        QCOMPARE(m_timeline->opened.size(), 1);
        m_timeline->openAnswer = true;
        m_model->doubleClickCell(0);
        // The accepted open has to leave an access record for m_me at the service. It gets there
        // asynchronously, so the test polls for it.
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_driver.result("driver.accessTimes", args({{"user_id", m_me}})).value("records").toArray().isEmpty(); },
            5000));
    }

    void acceptAndDeclineById()
    {
        const QString accept = topic("Accept me", {m_me});
        const QString decline = topic("Decline me", {m_me});
        QVERIFY(signIn());
        m_model->reload();
        QCOMPARE(names(), (QStringList{"Decline me", "Accept me"}));
        m_timeline->events.clear();

        m_model->rejectBoard(decline);
        // Each invitation counts 1, so the total drops from 2 to 1. "Accept me" moves up to row 0,
        // which is where the next step expects it.
        QCOMPARE(m_timeline->waitForReports(), (QStringList{"remove 0 down", "refresh", "unread 1"}));
        m_model->acceptBoard(accept);
        const QStringList accepted = m_timeline->waitForReports();
        // Only the ends are compared, since accepting may report further changes between the
        // removal and the final total.
        QCOMPARE(accepted.first(), "remove 0 left");
        QCOMPARE(accepted.last(), "unread 0");
        const QJsonArray records = m_driver.result("driver.invitations", args({{"user_id", m_me}})).value("records").toArray();
        QStringList kinds;
        for (const QJsonValue& r : records)
            kinds << r.toObject().value("kind").toString();
        QVERIFY2(kinds.contains("accepted") && kinds.contains("declined"), qPrintable(kinds.join(", ")));
    }

    // Covers a normal reply, two that must not be posted, and one written while the connection is
    // down.
    void replyIsPostedOnce()
    {
        const QString chat = topic("Reply");
        comment(chat, "question");
        QVERIFY(signIn());
        m_model->reload();

        // Placeholders and markup check that the text travels unchanged, neither formatted nor
        // escaped.
        const QString text = QStringLiteral("Thanks %@ <b>%2</b>");
        m_model->addComment(text, chat);
        // Neither an empty text nor an unknown binder may produce a comment; the count of 1 below
        // covers both.
        m_model->addComment(QString(), chat);
        m_model->addComment(text, QStringLiteral("no-such-binder"));
        QVERIFY(QTest::qWaitFor([&] { return !comments(chat).isEmpty(); }, 5000));
        // A duplicate would come after the first comment, so the count is taken only after a
        // pause.
        QTest::qWait(300);
        const QJsonArray posted = comments(chat);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().toObject().value("text").toString(), text);

        // Offline: the reply waits in the outbox and still arrives once.
        bool replied = false;
        m_sdk->onEvent = [&](const QString& e) {
            if (e == QLatin1String("disconnected") && !replied) {
                // Set before the call, so a further "disconnected" event cannot post the reply a
                // second time.
                replied = true;
                m_model->addComment(QStringLiteral("later"), chat);
            }
        };
        m_driver.call("driver.dropConnections", args({{"user_id", m_me}}));
        QVERIFY(QTest::qWaitFor([&] { return replied; }, 5000));
        // The longer limit leaves time to reconnect and send what was waiting.
        QVERIFY(QTest::qWaitFor([&] { return comments(chat).size() == 2; }, 15000));
        QTest::qWait(500);
        QCOMPARE(comments(chat).size(), 2);
        QCOMPARE(comments(chat).last().toObject().value("text").toString(), "later");
        // The callback refers to local variables, while m_sdk lives on until cleanup() and can
        // still report events there.
        m_sdk->onEvent = nullptr;
    }

    void sequenceLookupAndCleanup()
    {
        const QString chat = topic("Numbered");
        comment(chat, "x");
        QVERIFY(signIn());
        m_model->reload();
        // Fetched while the contact model exists; the last check needs its sequence number after
        // cleanup() has dropped the models.
        const CUserBoardPtr board = m_model->userContactModel()->getUserBoardByBoardId(chat);
        QVERIFY(board);
        QCOMPARE(m_model->boardIdWithSequence(board->getSequence()), chat);
        // An unknown sequence gives an empty id.
        QVERIFY(m_model->boardIdWithSequence(987654321).isEmpty());

        m_model->cleanup();
        QVERIFY(!m_model->userContactModel());
        QVERIFY(!m_model->boardListViewModle());
        QCOMPARE(m_model->numberOfRows(), 0);
        m_timeline->events.clear();
        comment(chat, "after sign-out");
        // There is no event to wait for, so silence over 300 ms has to do as proof that the model
        // no longer listens.
        QTest::qWait(300);
        QVERIFY(m_timeline->events.isEmpty());
        // Requests without models do nothing.
        m_model->makeAllRead();
        m_model->acceptBoard(chat);
        QVERIFY(m_model->boardIdWithSequence(board->getSequence()).isEmpty());
    }

    // Reading everything empties A and B but does not answer the invitation: three rows become
    // one, and the total of 1 is the invitation's own count.
    void makeAllReadEmptiesTheList()
    {
        const QString a = topic("A");
        comment(a, "x");
        const QString b = topic("B");
        comment(b, "y");
        topic("Invited", {m_me});
        QVERIFY(signIn());
        m_model->reload();
        QCOMPARE(m_model->numberOfRows(), 3);
        m_model->makeAllRead();
        QVERIFY(QTest::qWaitFor([&] { return m_model->numberOfRows() == 1; }, 5000));
        QCOMPARE(names(), QStringList{"Invited"});
        QCOMPARE(m_model->totalUnreadFeedCount(), 1);
    }
};

// A QCoreApplication is enough: the waits need an event loop, but no window is ever created.
QTEST_GUILESS_MAIN(tst_PZTimelineModel)
#include "tst_PZTimelineModel.moc"
