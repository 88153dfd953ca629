// The timeline's list: which binders it shows, in which order, and which table
// changes and reports each conversation change makes.
#include "Popup/PZTimelineList.h"
#include "Support/TimelineEvents.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject json(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A broken fixture stops the whole run. As an empty object it would pass for a binder that is
    // not listed, and tests expecting no row would succeed for the wrong reason.
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s: %s", text.constData(), qPrintable(error.errorString()));
    return doc.object();
}

// Takes the fields without the outer braces, which are added here.
CUserBoardPtr board(const QByteArray& fields) { return CUserBoard::fromJson(json("{" + fields + "}")); }

// A binder with unread feeds and its last feed at time t.
CUserBoardPtr unread(const char* id, quint64 t, int count = 1)
{
    return board(QStringLiteral(R"("id":"%1","unread":%2,"last_feed_time":%3)").arg(id).arg(count).arg(t).toUtf8());
}

// Changes the object in place. The list holds the same object but is not told, so a test follows
// this with the matching call on the list, as the session would.
void change(const CUserBoardPtr& b, const QByteArray& fields) { b->applyJson(json("{" + fields + "}"), nullptr); }

QStringList ids(const PZTimelineList& list)
{
    QStringList out;
    for (const CUserBoardPtr& b : list.topicArray())
        out << b->getBoardId();
    return out;
}

}  // namespace

// Most tests work in the same steps: fill the list with reload(), empty the recorder with take(),
// make one change, then compare the ids and the events noted since. An event names the table
// change with its row and slide direction, or the report made, and the order of the events is part
// of what is checked.
class tst_PZTimelineList : public QObject {
    Q_OBJECT

private slots:
    void listingAndOrder_data();
    void listingAndOrder();
    void reloadListsEachObjectOnceAndReportsTheTotal();
    void insertionGoesAfterEqualBinders();
    void createdConversation();
    void createdStartedMeetOfAnotherOwnerAsksToJoin_data();
    void createdStartedMeetOfAnotherOwnerAsksToJoin();
    void createdConversationAlreadyListedDoesNothing();
    void updatedConversation();
    void updateThatReadsTheBinderRemovesItsRow();
    void updatedInvitationOrMeetKeepsItsPlace();
    void updatedUnlistedBinder();
    void deletedConversation();
    void unreadTotal();
    void pageOfListedBinders_data();
    void pageOfListedBinders();
    void runningTotalFollowsEveryChange();
    void preferredSize_data();
    void preferredSize();

private:
    // Shared by all tests, so it may still hold events of an earlier one; a test calls take()
    // before the step it wants to look at.
    TimelineEvents m_recorder;
};

void tst_PZTimelineList::listingAndOrder_data()
{
    QTest::addColumn<QList<CUserBoardPtr>>("boards");
    QTest::addColumn<QStringList>("order");

    // The invitation has the oldest time, 1, and still comes first, so status 10 outweighs any
    // time.
    QTest::newRow("status before time")
        << QList<CUserBoardPtr>{unread("new", 900), board(R"("id":"invite","status":10,"last_feed_time":1)"),
                                unread("old", 100)}
        << QStringList{"invite", "new", "old"};
    QTest::newRow("most recent first")
        << QList<CUserBoardPtr>{unread("a", 100), unread("b", 300), unread("c", 200)} << QStringList{"b", "c", "a"};
    // A last feed time of 0 counts as none, the same as a missing one. The keys are b 250, a 200
    // and c 150.
    QTest::newRow("no last feed: update time")
        << QList<CUserBoardPtr>{unread("a", 200), board(R"("id":"b","unread":2,"last_feed_time":0,"updated_time":250)"),
                                board(R"("id":"c","unread":2,"updated_time":150)")}
        << QStringList{"b", "a", "c"};
    // A started meet sorts by its start, 500, and one not started by its creation, 700, with the
    // plain binder at 600 between them. The other times are set so that using the wrong one would
    // change the order.
    QTest::newRow("meets by start or creation")
        << QList<CUserBoardPtr>{board(R"("id":"started","is_meet":true,"meet_started":true,"start_time":500,
                                        "created_time":10,"last_feed_time":1)"),
                                board(R"("id":"scheduled","is_meet":true,"created_time":700,"start_time":1)"),
                                unread("plain", 600)}
        << QStringList{"scheduled", "plain", "started"};
    // The binders left out have newer times than "a" and would stand above it if listed. A
    // negative unread count is no unread feed, and a null entry is skipped.
    QTest::newRow("unlisted binders left out")
        << QList<CUserBoardPtr>{board(R"("id":"read","last_feed_time":900)"), unread("a", 100),
                                board(R"("id":"negative","unread":-1,"last_feed_time":800)"), nullptr}
        << QStringList{"a"};
    // The two times differ by one at the very top of 64 bits. Both would round to the same double
    // and count as equal, leaving "a" first, so they are written as strings and must be compared
    // as integers.
    QTest::newRow("times beyond 2^53")
        << QList<CUserBoardPtr>{board(R"("id":"a","unread":1,"last_feed_time":"18446744073709551614")"),
                                board(R"("id":"b","unread":1,"last_feed_time":"18446744073709551615")")}
        << QStringList{"b", "a"};
}

void tst_PZTimelineList::listingAndOrder()
{
    QFETCH(QList<CUserBoardPtr>, boards);
    QFETCH(QStringList, order);
    PZTimelineList list;
    list.reload(boards);
    QCOMPARE(ids(list), order);

    // Inserting them one by one gives the same order.
    PZTimelineList inserted;
    // Sorting a whole list and placing single binders are both expected to follow the same rule,
    // with ties and left-out binders treated alike.
    for (const CUserBoardPtr& b : boards)
        inserted.conversationCreated(b);
    QCOMPARE(ids(inserted), order);
}

void tst_PZTimelineList::reloadListsEachObjectOnceAndReportsTheTotal()
{
    PZTimelineList list(&m_recorder);
    m_recorder.take();
    const CUserBoardPtr a = unread("a", 100, 3);
    // The same object twice makes one row and is counted once. The total is 3 for a, 1 for the
    // invitation and 2 for b, which gives 6.
    list.reload({a, a, board(R"("id":"i","status":10)"), unread("b", 50, 2)});
    QCOMPARE(ids(list), (QStringList{"i", "a", "b"}));
    QCOMPARE(m_recorder.take(), (QStringList{"reload", "refresh", "unread 6"}));
    QCOMPARE(list.totalUnreadFeedCount(), 6);

    // A second reload starts from nothing.
    list.reload({unread("c", 10)});
    QCOMPARE(ids(list), QStringList{"c"});
    QCOMPARE(m_recorder.take(), (QStringList{"reload", "refresh", "unread 1"}));

    list.clear();
    QCOMPARE(list.count(), 0);
    // Clearing reports no unread total and no refresh, only the table's reload.
    QCOMPARE(m_recorder.take(), QStringList{"reload"});
}

void tst_PZTimelineList::insertionGoesAfterEqualBinders()
{
    PZTimelineList list;
    list.reload({unread("a", 100), unread("b", 200)});
    // The return value is the row taken. The list is b, a, so a second binder at 200 goes to row 1
    // and a third to row 2, each behind its equals; the oldest goes to the end at row 4. Null
    // takes no row and gives -1.
    QCOMPARE(list.insertNewBoard(unread("same", 200)), 1);
    QCOMPARE(list.insertNewBoard(unread("same2", 200)), 2);
    QCOMPARE(list.insertNewBoard(unread("last", 1)), 4);
    QCOMPARE(list.insertNewBoard(nullptr), -1);
    QCOMPARE(ids(list), (QStringList{"b", "same", "same2", "a", "last"}));
}

void tst_PZTimelineList::createdConversation()
{
    PZTimelineList list(&m_recorder);
    list.reload({unread("a", 100), unread("b", 300)});
    m_recorder.take();

    list.conversationCreated(unread("c", 200, 4));
    QCOMPARE(ids(list), (QStringList{"b", "c", "a"}));
    // The new binder at 200 fits between 300 and 100, so it takes row 1. The total is 1 + 1 + 4.
    QCOMPARE(m_recorder.take(), (QStringList{"insert 1 up", "refresh", "unread 6"}));

    // A binder that is not listed is not inserted, but the total is reported.
    list.conversationCreated(board(R"("id":"quiet","last_feed_time":900)"));
    QCOMPARE(list.count(), 3);
    QCOMPARE(m_recorder.take(), (QStringList{"refresh", "unread 6"}));
}

void tst_PZTimelineList::createdStartedMeetOfAnotherOwnerAsksToJoin_data()
{
    QTest::addColumn<QByteArray>("meet");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QStringList>("events");
    // U0 is the user, so the owner id alone decides below whether a meet is the user's own. This
    // part closes the list of fields, which is why the strings before it end in a comma.
    const QByteArray members = R"("members":[{"id":"U0","is_myself":true},{"id":"U1"}])";
    // The request to join comes before the row is inserted. A meet adds nothing to the unread
    // total, hence 0.
    QTest::newRow("started, another owner")
        << QByteArray(R"("id":"m","is_meet":true,"meet_started":true,"start_time":5,"owner_id":"U1",)" + members) << false
        << QStringList{"join m", "insert 0 up", "refresh", "unread 0"};
    QTest::newRow("started, my own")
        << QByteArray(R"("id":"m","is_meet":true,"meet_started":true,"start_time":5,"owner_id":"U0",)" + members) << false
        << QStringList{"insert 0 up", "refresh", "unread 0"};
    QTest::newRow("scheduled, another owner")
        << QByteArray(R"("id":"m","is_meet":true,"status":10,"created_time":5,"owner_id":"U1",)" + members) << false
        << QStringList{"insert 0 up", "refresh", "unread 0"};
    // One of the first list's later pages: going before the session began, no call.
    QTest::newRow("started, another owner, listed late")
        << QByteArray(R"("id":"m","is_meet":true,"meet_started":true,"start_time":5,"owner_id":"U1",)" + members) << true
        << QStringList{"insert 0 up", "refresh", "unread 0"};
}

void tst_PZTimelineList::createdStartedMeetOfAnotherOwnerAsksToJoin()
{
    QFETCH(QByteArray, meet);
    QFETCH(bool, listed);
    QFETCH(QStringList, events);
    PZTimelineList list(&m_recorder);
    m_recorder.take();
    // Both calls insert the row alike; the difference tested here is that only
    // conversationCreated() asks to join.
    if (listed)
        list.conversationListed(board(meet));
    else
        list.conversationCreated(board(meet));
    QCOMPARE(m_recorder.take(), events);
}

void tst_PZTimelineList::createdConversationAlreadyListedDoesNothing()
{
    PZTimelineList list(&m_recorder);
    // Started and owned by someone else, so this meet would ask to join if it were new. That makes
    // the empty event list below prove that the call stops before doing anything.
    const CUserBoardPtr meet = board(R"("id":"m","is_meet":true,"meet_started":true,"owner_id":"U1",
                                        "members":[{"id":"U1"}])");
    list.reload({meet, unread("a", 1)});
    m_recorder.take();
    list.conversationCreated(meet);
    QCOMPARE(m_recorder.take(), QStringList());
    QCOMPARE(list.count(), 2);
}

void tst_PZTimelineList::updatedConversation()
{
    PZTimelineList list(&m_recorder);
    const CUserBoardPtr a = unread("a", 100);
    const CUserBoardPtr b = unread("b", 200);
    const CUserBoardPtr c = unread("c", 300);
    list.reload({a, b, c, board(R"("id":"i","status":10,"last_feed_time":1)")});
    QCOMPARE(ids(list), (QStringList{"i", "c", "b", "a"}));
    m_recorder.take();

    // A new comment in the oldest binder moves it below the invitation.
    change(a, R"("unread":2,"last_feed_time":400)");
    list.conversationUpdated(a);
    QCOMPARE(ids(list), (QStringList{"i", "a", "c", "b"}));
    // The row is redrawn at its old place, 3, and then moved to 1. The number of rows is
    // unchanged, so no refresh is reported. The total is 2 for a and 1 each for b, c and the
    // invitation.
    QCOMPARE(m_recorder.take(), (QStringList{"redraw 3", "move 3 1", "unread 5"}));

    // A change that keeps its place redraws the row only.
    change(a, R"("unread":5)");
    list.conversationUpdated(a);
    QCOMPARE(ids(list), (QStringList{"i", "a", "c", "b"}));
    QCOMPARE(m_recorder.take(), (QStringList{"redraw 1", "unread 8"}));
}

void tst_PZTimelineList::updateThatReadsTheBinderRemovesItsRow()
{
    PZTimelineList list(&m_recorder);
    const CUserBoardPtr a = unread("a", 100, 4);
    list.reload({a, unread("b", 200)});
    m_recorder.take();
    change(a, R"("unread":0)");
    list.conversationUpdated(a);
    QCOMPARE(ids(list), QStringList{"b"});
    // Newest first puts b at row 0 and a at row 1. The four unread feeds of a leave the total
    // together with its row.
    QCOMPARE(m_recorder.take(), (QStringList{"remove 1 left", "refresh", "unread 1"}));
}

void tst_PZTimelineList::updatedInvitationOrMeetKeepsItsPlace()
{
    PZTimelineList list(&m_recorder);
    const CUserBoardPtr invite = board(R"("id":"i","status":10,"last_feed_time":100)");
    const CUserBoardPtr meet = board(R"("id":"m","is_meet":true,"created_time":50)");
    list.reload({invite, meet, unread("a", 70)});
    QCOMPARE(ids(list), (QStringList{"i", "a", "m"}));
    m_recorder.take();

    // New sort keys, but the rows only redraw.
    change(invite, R"("last_feed_time":1,"unread":4)");
    // An invitation counts as one however many unread feeds it has, so the total stays at 1 + 1
    // although its own count is now 4.
    list.conversationUpdated(invite);
    change(meet, R"("meet_started":true,"start_time":900)");
    // The start time 900 would place the meet above "a" at 70 if it were sorted again, so the
    // unchanged order shows that it was not.
    list.conversationUpdated(meet);
    QCOMPARE(ids(list), (QStringList{"i", "a", "m"}));
    QCOMPARE(m_recorder.take(), (QStringList{"redraw 0", "unread 2", "redraw 2", "unread 2"}));

    // Accepted and read: no longer an invitation, so the row goes.
    change(invite, R"("status":0,"unread":0)");
    // With status 0 the binder is judged by its unread count like any other, and that is 0.
    list.conversationUpdated(invite);
    QCOMPARE(ids(list), (QStringList{"a", "m"}));
    QCOMPARE(m_recorder.take(), (QStringList{"remove 0 left", "refresh", "unread 1"}));
}

void tst_PZTimelineList::updatedUnlistedBinder()
{
    PZTimelineList list(&m_recorder);
    list.reload({unread("a", 100)});
    m_recorder.take();

    const CUserBoardPtr b = board(R"("id":"b","last_feed_time":50)");
    change(b, R"("unread":1,"last_feed_time":150)");
    // The binder was read and had no row. An unread feed makes an update insert it, at row 0
    // because 150 is newer than 100.
    list.conversationUpdated(b);
    QCOMPARE(ids(list), (QStringList{"b", "a"}));
    QCOMPARE(m_recorder.take(), (QStringList{"insert 0 up", "refresh", "unread 2"}));

    // Turning into an invitation or a meet waits for the next reload.
    const CUserBoardPtr i = board(R"("id":"i","status":10)");
    list.conversationUpdated(i);
    list.conversationUpdated(board(R"("id":"m","is_meet":true,"unread":3)"));
    QCOMPARE(ids(list), (QStringList{"b", "a"}));
    // Neither binder gets a row, not even the meet with three unread feeds, but each update still
    // reports the total.
    QCOMPARE(m_recorder.take(), (QStringList{"unread 2", "unread 2"}));
}

void tst_PZTimelineList::deletedConversation()
{
    PZTimelineList list(&m_recorder);
    const CUserBoardPtr meet = board(R"("id":"m","is_meet":true,"meet_started":true,"start_time":500)");
    const CUserBoardPtr a = unread("a", 100, 2);
    list.reload({meet, a, unread("b", 200)});
    QCOMPARE(ids(list), (QStringList{"m", "b", "a"}));
    m_recorder.take();

    change(meet, R"("meet_ended":true)");
    list.conversationDeleted(meet);
    // The call to join is withdrawn before the row goes. Deleted rows leave downwards, while those
    // read elsewhere leave to the left.
    QCOMPARE(m_recorder.take(), (QStringList{"unjoin m", "remove 0 down", "refresh", "unread 3"}));
    list.conversationDeleted(a);
    // With the meet gone the rows have moved up, so a is now at row 1 and not 2.
    QCOMPARE(m_recorder.take(), (QStringList{"remove 1 down", "refresh", "unread 1"}));
    // Another object of the same id is not the listed one.
    list.conversationDeleted(unread("b", 200));
    // Nothing is removed, yet the refresh and the total are reported all the same.
    QCOMPARE(m_recorder.take(), (QStringList{"refresh", "unread 1"}));
    QCOMPARE(ids(list), QStringList{"b"});
}

void tst_PZTimelineList::unreadTotal()
{
    PZTimelineList list;
    list.reload({board(R"("id":"i","status":10,"unread":7)"), board(R"("id":"m","is_meet":true,"unread":5)"),
                 board(R"("id":"mi","is_meet":true,"status":10)"), unread("a", 1, 3), unread("b", 2, 4)});
    // The invitation counts 1 instead of its 7, both meets count 0 even where one is an
    // invitation, and a and b add 3 and 4: together 8. The next line asks for the stored total,
    // which must agree with this count over the rows.
    QCOMPARE(list.getTotalUnreadFeedCount(), 8);
    QCOMPARE(list.totalUnreadFeedCount(), 8);
}

void tst_PZTimelineList::pageOfListedBinders_data()
{
    QTest::addColumn<QList<CUserBoardPtr>>("listed");
    QTest::addColumn<QList<CUserBoardPtr>>("page");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("insertion");
    QTest::addColumn<int>("unread");

    // One object used both as a listed row and in the page: a binder is recognised as listed by
    // its object, not by its id.
    const CUserBoardPtr kept = unread("kept", 300, 2);
    // The row numbers are those of the finished list: first at 0, middle at 2, last at 4. The
    // total is 2 for the rows already there and 1 + 3 + 1 for the page.
    QTest::newRow("between and around the rows")
        << QList<CUserBoardPtr>{unread("a", 500), unread("b", 100)}
        << QList<CUserBoardPtr>{unread("first", 900), unread("middle", 300, 3), unread("last", 50)}
        << QStringList{"first", "a", "middle", "b", "last"} << QStringLiteral("insert rows 0 2 4") << 2 + 5;
    // As one insertion after another: after the rows that sort with it, those
    // already there and those of the page before it.
    QTest::newRow("ties after the listed, in the page's order")
        << QList<CUserBoardPtr>{unread("old", 300)} << QList<CUserBoardPtr>{unread("p1", 300), unread("p2", 300)}
        << QStringList{"old", "p1", "p2"} << QStringLiteral("insert rows 1 2") << 3;
    // Only the invitation and the meet are new. They stand around "kept" at rows 0 and 2 and add 1
    // and 0 to its 2.
    QTest::newRow("what is not listed or listed already stays out")
        << QList<CUserBoardPtr>{kept}
        << QList<CUserBoardPtr>{kept, board(R"("id":"read","unread":0)"), board(R"("id":"invite","status":10)"),
                                board(R"("id":"meet","is_meet":true,"created_time":5)"), nullptr}
        << QStringList{"invite", "kept", "meet"} << QStringLiteral("insert rows 0 2") << 2 + 1;
}

void tst_PZTimelineList::pageOfListedBinders()
{
    QFETCH(QList<CUserBoardPtr>, listed);
    QFETCH(QList<CUserBoardPtr>, page);
    QFETCH(QStringList, order);
    QFETCH(QString, insertion);
    QFETCH(int, unread);
    PZTimelineList list(&m_recorder);
    list.reload(listed);
    m_recorder.take();
    list.conversationsListed(page);
    QCOMPARE(ids(list), order);
    // One table change for the page, one report.
    QCOMPARE(m_recorder.take(), (QStringList{insertion, "refresh", QStringLiteral("unread %1").arg(unread)}));

    // The same binders one at a time land in the same order.
    PZTimelineList oneByOne;
    oneByOne.reload(listed);
    // Compares only the order, since one call per binder naturally makes more table changes than a
    // page does.
    for (const CUserBoardPtr& b : page)
        oneByOne.conversationListed(b);
    QCOMPARE(ids(oneByOne), order);
}

void tst_PZTimelineList::runningTotalFollowsEveryChange()
{
    PZTimelineList list(&m_recorder);
    const CUserBoardPtr a = unread("a", 100, 2);
    const CUserBoardPtr invite = board(R"("id":"i","status":10,"unread":7)");
    list.reload({a, invite});
    QCOMPARE(list.totalUnreadFeedCount(), 3);
    const CUserBoardPtr b = unread("b", 200, 4);
    const CUserBoardPtr c = unread("c", 50, 1);
    // The page brings the total from 3 to 8. The steps after it give 11 when a goes from 2 to 5,
    // 17 when the invitation's 1 becomes 7, 13 when b is read, 12 when c is deleted and 18 when d
    // comes.
    list.conversationsListed({b, c});
    change(a, R"("unread":5,"last_feed_time":300)");
    list.conversationUpdated(a);
    // The invitation accepted: its own unread count now.
    change(invite, R"("status":0,"last_feed_time":10)");
    list.conversationUpdated(invite);
    change(b, R"("unread":0)");
    list.conversationUpdated(b);
    list.conversationDeleted(c);
    list.conversationCreated(unread("d", 400, 6));
    // The same count of a binder told twice is counted once.
    list.conversationCreated(a);
    QCOMPARE(ids(list), (QStringList{"d", "a", "i"}));
    QCOMPARE(list.totalUnreadFeedCount(), 6 + 5 + 7);
    QCOMPARE(list.getTotalUnreadFeedCount(), list.totalUnreadFeedCount());
    // The events are never taken in this test, so they pile up and only the last report is looked
    // at.
    QCOMPARE(m_recorder.events.last(), QStringLiteral("unread %1").arg(6 + 5 + 7));
    list.clear();
    // clear() sends no report of the total, so the stored value has to be checked directly.
    QCOMPARE(list.totalUnreadFeedCount(), 0);
}

void tst_PZTimelineList::preferredSize_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("height");
    // Row 40, spacing 2, status bar 30: H0 = 76, s = 42.
    QTest::newRow("empty") << 0 << 76.0 + 84;
    // Up to five rows the height is 76 + 42 for each row. An empty list takes the room of two
    // rows, 84, and is therefore taller than a list of one.
    QTest::newRow("one") << 1 << 76.0 + 42;
    QTest::newRow("five") << 5 << 76.0 + 210;
    QTest::newRow("six") << 6 << 76.0 + 210 + 20;
    // From six rows on the height stops growing at five rows and 20 more, about half a row.
    QTest::newRow("sixty") << 60 << 76.0 + 210 + 20;
}

void tst_PZTimelineList::preferredSize()
{
    QFETCH(int, rows);
    QFETCH(double, height);
    QList<CUserBoardPtr> boards;
    // Each binder is an object of its own with an id of its own. The text behind qPrintable()
    // lives only to the end of this statement, which is enough because unread() copies it into the
    // JSON.
    for (int i = 0; i < rows; ++i)
        boards << unread(qPrintable(QStringLiteral("b%1").arg(i)), quint64(i + 1));
    PZTimelineList list;
    list.reload(boards);
    // The arguments are the width, the row height, the spacing and the status bar. The width comes
    // back unchanged.
    QCOMPARE(list.preferredSize(320, 40, 2, 30), QSizeF(320, height));
}

QTEST_MAIN(tst_PZTimelineList)
#include "tst_PZTimelineList.moc"
