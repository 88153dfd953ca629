// The timeline's row views as filled from binders: what each row shows, how a
// reused row forgets its previous binder, and how the rows look.
#include "Helpers/Views/PZBadgeImageView.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/UWGroupChatPicView.h"
#include "Popup/PZTimeLineTopicCellView.h"
#include "Popup/PZTimeLineTopicMeetCellView.h"
#include "Popup/PZTimelineCellFiller.h"
#include "Support/ImageCompare.h"
#include "Support/TestFont.h"

#include <QApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Stops the whole run on malformed text. A typo in a fixture would otherwise turn into an empty
// binder and make tests fail, or pass, for the wrong reason.
QJsonObject json(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture %s: %s", text.constData(), qPrintable(error.errorString()));
    return doc.object();
}

CUserBoardPtr board(const QByteArray& text) { return CUserBoard::fromJson(json(text)); }

// 2021-03-04 10:00 UTC, long enough ago that the row shows a date.
constexpr const char* kMembers = R"("members":[{"id":"U0","first_name":"Me","is_myself":true},{"id":"U1","first_name":"Ann"},{"id":"U2","first_name":"Bo","online":true}])";

// Renders a row without a window appearing. The view is still shown in Qt's sense, so layout and
// polish happen before the picture is taken.
QImage grab(QWidget& view)
{
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    return view.grab().toImage();
}

// Keeps the order of the members, because the tests check which picture comes first as well as who
// is in it.
QStringList ids(const QList<CBoardUserPtr>& members)
{
    QStringList out;
    for (const CBoardUserPtr& m : members)
        out.append(m->getId());
    return out;
}

}  // namespace

class tst_PZTimelineRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void feedLine_data();
    void feedLine();
    void pictureMembers_data();
    void pictureMembers();
    void badge_data();
    void badge();
    void reusedTopicRowForgetsThePreviousBinder();
    void meetButtons_data();
    void meetButtons();
    void reusedMeetRowForgetsTheSchedule();
    void untitledNameRetry_data();
    void untitledNameRetry();
    void screenshots_data();
    void screenshots();
};

// One fixed font for all rows, as the reference images would not match text drawn in whatever font
// the machine has.
void tst_PZTimelineRows::initTestCase()
{
    QApplication::setFont(TestFont::dejaVuSans(13));
}

// Each feed is a fragment without outer braces; feedLine() pastes it into the last_feed object of
// a complete binder.
void tst_PZTimelineRows::feedLine_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("line");
    QTest::newRow("comment by Ann") << QByteArray(R"("type":102,"actor_id":"U1","actor_first_name":"Ann","board_comment":{"text":"Hi"})")
                                    << "Ann: Hi";
    // Without an actor name the line is the bare text, with no leading colon.
    QTest::newRow("comment without actor name") << QByteArray(R"("type":102,"board_comment":{"text":"Hi"})") << "Hi";
    QTest::newRow("to-do due hides the actor")
        << QByteArray(R"("type":610,"actor_id":"U1","actor_first_name":"Ann","todo":{"sequence":4,"name":"Pay"})")
        << "\"Pay\" is due.";
    // Who joined: the affected members when the feed lists them, the actor without a list.
    QTest::newRow("joined, members listed")
        << QByteArray(R"("type":500,"actor_id":"U1","actor_first_name":"Ann","effected_users":[{"id":"U2","first_name":"Bo"},{"id":"U3","email":"cy@example.com"}])")
        << "Bo, cy@example.com joined this topic.";
    // An empty list is not the same as a missing one: it is still taken as the list of who joined,
    // so no name is shown and the actor does not step in. In the row above, U3 has no first name
    // and appears by e-mail.
    QTest::newRow("joined, empty list") << QByteArray(R"("type":500,"actor_id":"U1","actor_first_name":"Ann","effected_users":[])")
                                        << "joined this topic.";
    QTest::newRow("joined, no list") << QByteArray(R"("type":500,"actor_id":"U1","actor_first_name":"Ann")")
                                     << "Ann joined this topic.";
}

void tst_PZTimelineRows::feedLine()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, line);
    // The feed gets a fixed sequence and time, so a data row only states what affects the wording.
    const CUserBoardPtr b = board("{\"id\":\"B1\",\"name\":\"Plans\"," + QByteArray(kMembers)
                                  + ",\"last_feed\":{\"sequence\":9,\"timestamp\":1614852000000," + feed + "}}");
    QCOMPARE(PZTimelineCellFiller::feedLine(b), line);
}

// The signed-in user is left out wherever the list has them. The others appear in reverse order,
// four at most: U1 to U5 give U5, U4, U3, U2, and U1 is dropped.
void tst_PZTimelineRows::pictureMembers_data()
{
    QTest::addColumn<QByteArray>("members");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("me and Bo") << QByteArray(R"([{"id":"U0","is_myself":true},{"id":"U2"}])") << QStringList{"U2"};
    QTest::newRow("Bo listed first") << QByteArray(R"([{"id":"U2"},{"id":"U0","is_myself":true}])")
                                     << QStringList{"U2"};
    QTest::newRow("only me") << QByteArray(R"([{"id":"U0","is_myself":true}])") << QStringList{};
    QTest::newRow("only Bo") << QByteArray(R"([{"id":"U2"}])") << QStringList{"U2"};
    QTest::newRow("six with me") << QByteArray(
        R"([{"id":"U1"},{"id":"U0","is_myself":true},{"id":"U2"},{"id":"U3"},{"id":"U4"},{"id":"U5"}])")
                                 << QStringList{"U5", "U4", "U3", "U2"};
}

void tst_PZTimelineRows::pictureMembers()
{
    QFETCH(QByteArray, members);
    QFETCH(QStringList, shown);
    const CUserBoardPtr b = board("{\"id\":\"B1\",\"is_private\":true,\"members\":" + members + "}");
    QCOMPARE(ids(PZTimelineCellFiller::pictureMembers(b)), shown);

    // The same binder goes through a real row, so the picture view has to receive exactly as many
    // images as members were chosen, including none.
    PZTimeLineTopicCellView view;
    PZTimelineCellFiller::updateCell(&view, b);
    QCOMPARE(view.groupChatPicView()->images().size(), shown.size());
}

void tst_PZTimelineRows::badge_data()
{
    QTest::addColumn<int>("unread");
    QTest::addColumn<bool>("visible");
    QTest::newRow("none") << 0 << false;
    QTest::newRow("three") << 3 << true;
    QTest::newRow("1500") << 1500 << true;
}

// Uses isHidden() because the row itself is never shown: isVisible() would be false for its
// children whatever the filler did.
void tst_PZTimelineRows::badge()
{
    QFETCH(int, unread);
    QFETCH(bool, visible);
    PZTimeLineTopicCellView view;
    PZTimelineCellFiller::updateCell(&view, board("{\"id\":\"B1\",\"name\":\"Plans\",\"unread\":" + QByteArray::number(unread) + "}"));
    QCOMPARE(!view.unreadBadgeView()->isHidden(), visible);
    // The expected text comes from the badge class, so the row with 1500 does not fix here how
    // large counts are written.
    if (visible)
        QCOMPARE(view.unreadBadgeView()->text(), PZBadgeImageView::displayText(QString::number(unread)));
}

// The first binder switches on the optional parts: invitation buttons, badge, pictures and feed
// line. The second has none of them, so anything the filler fails to reset stays visible.
void tst_PZTimelineRows::reusedTopicRowForgetsThePreviousBinder()
{
    PZTimeLineTopicCellView view;
    PZTimelineCellFiller::updateCell(
        &view, board("{\"id\":\"B1\",\"name\":\"Invite\",\"status\":10,\"unread\":4,\"is_private\":true," + QByteArray(kMembers) + ",\"last_feed\":{\"sequence\":1,\"type\":102,\"actor_first_name\":\"Ann\",\"board_comment\":{\"text\":\"Hi\"}}}"));
    // Makes sure the buttons were really on; otherwise finding them hidden later would prove
    // nothing.
    QVERIFY(!view.acceptButton()->isHidden());

    PZTimelineCellFiller::updateCell(&view, board(R"({"id":"B2","name":"Plain","updated_time":1614852000000})"));
    QCOMPARE(view.topicTextField()->text(), "Plain");
    // B2 has no last feed, so the line must be cleared and not just left untouched.
    QCOMPARE(view.subTopicTextField()->text(), QString());
    QVERIFY(view.acceptButton()->isHidden());
    QVERIFY(view.rejectButton()->isHidden());
    QVERIFY(view.unreadBadgeView()->isHidden());
    QVERIFY(view.groupChatPicView()->isHidden());
    // The layout constant belongs to the row as well and has to return to its default on reuse.
    QCOMPARE(view.subTitleConstraint(), PZTimeLineTopicCellView::kSubTitleConstant);
    QCOMPARE(view.boardId(), "B2");
}

void tst_PZTimelineRows::meetButtons_data()
{
    QTest::addColumn<QByteArray>("meet");
    QTest::addColumn<QString>("shown");
    // "now" is 2021-03-04 09:00 UTC; the meet runs 10:00 to 11:30.
    const QByteArray scheduled = R"("scheduled_start":1614852000000,"scheduled_end":1614857400000)";
    QTest::newRow("started") << QByteArray("\"meet_started\":true," + scheduled) << "join";
    QTest::newRow("invited, ahead") << QByteArray("\"status\":10," + scheduled) << "accept reject";
    // This schedule ran on 3 March from 19:33 to 22:20 UTC, before the "now" of the test. An
    // invitation to a meet that is over can no longer be answered, so a plain invitee gets no
    // button.
    QTest::newRow("invited, over, not owner")
        << QByteArray(R"("status":10,"scheduled_start":1614800000000,"scheduled_end":1614810000000)") << "";
    // Same times, but the owner may still start the meet, even with status 10.
    QTest::newRow("invited, over, owner")
        << QByteArray(R"("status":10,"is_owner":true,"scheduled_start":1614800000000,"scheduled_end":1614810000000)")
        << "start";
    QTest::newRow("owner") << QByteArray("\"is_owner\":true," + scheduled) << "start";
}

// The current time is passed in rather than read from the clock, so "ahead" and "over" keep their
// meaning whenever the test runs.
void tst_PZTimelineRows::meetButtons()
{
    QFETCH(QByteArray, meet);
    QFETCH(QString, shown);
    PZTimeLineTopicMeetCellView view;
    PZTimelineCellFiller::updateMeetCell(&view, board("{\"id\":\"M1\",\"is_meet\":true," + meet + "}"),
                                         QDateTime(QDate(2021, 3, 4), QTime(9, 0), Qt::UTC));
    // Collected in a fixed order, so one string comparison checks both the buttons that must show
    // and those that must not.
    QStringList visible;
    if (!view.joinButton()->isHidden())
        visible << "join";
    if (!view.acceptButton()->isHidden())
        visible << "accept";
    if (!view.rejectButton()->isHidden())
        visible << "reject";
    if (!view.startButton()->isHidden())
        visible << "start";
    QCOMPARE(visible.join(' '), shown);
}

// The second meet has neither schedule nor name. The duration must become empty, and the title and
// host are built from the member whose id matches owner_id.
void tst_PZTimelineRows::reusedMeetRowForgetsTheSchedule()
{
    PZTimeLineTopicMeetCellView view;
    PZTimelineCellFiller::updateMeetCell(
        &view, board(R"({"id":"M1","is_meet":true,"scheduled_start":1614852000000,"scheduled_end":1614857400000})"));
    QVERIFY(!view.durationLabel()->text().isEmpty());
    PZTimelineCellFiller::updateMeetCell(&view, board(R"({"id":"M2","is_meet":true,"owner_id":"U1",)"
                                                      R"("members":[{"id":"U1","first_name":"Ann"}]})"));
    QCOMPARE(view.durationLabel()->text(), QString());
    QCOMPARE(view.titleLabel()->text(), "Ann's Meet");
    QCOMPARE(view.hostLabel()->text(), "Host: Ann");
}

// Both rows let the retry fire; they differ in whether the row still shows the binder that asked
// for it.
void tst_PZTimelineRows::untitledNameRetry_data()
{
    QTest::addColumn<bool>("reused");
    QTest::addColumn<QString>("title");
    QTest::newRow("still showing it") << false << "Later";
    QTest::newRow("reused meanwhile") << true << "Other";
}

// A private binder takes its title from its member, who has no name at first. The filler therefore
// looks again later, and that late look must not overwrite a row that has been given another
// binder meanwhile.
void tst_PZTimelineRows::untitledNameRetry()
{
    QFETCH(bool, reused);
    QFETCH(QString, title);
    PZTimeLineTopicCellView view;
    const CUserBoardPtr untitled = board(R"({"id":"B1","is_private":true,"members":[{"id":"U1"}]})");
    PZTimelineCellFiller::updateCell(&view, untitled);
    // The member has only an id so far, so there is nothing to show as a title.
    QCOMPARE(view.topicTextField()->text(), QString());
    if (reused)
        PZTimelineCellFiller::updateCell(&view, board(R"({"id":"B2","name":"Other"})"));
    // Updates the same binder object the row was filled from. The view is not filled again here,
    // so "Later" can only come from the retry. No event loop has run yet, so the timer cannot have
    // fired before the name arrived.
    untitled->applyJson(json(R"({"id":"B1","members":[{"id":"U1","first_name":"Later"}]})"), nullptr);
    // The untitled fill asked for the name again; wait until it has been.
    auto* retry = view.findChild<QTimer*>(QString::fromLatin1(PZTimelineCellFiller::kNameRetryTimer));
    // The timer is a named child of the view and must still be there after the row was reused.
    QVERIFY(retry);
    QCOMPARE(retry->interval(), PZTimelineCellFiller::kNameRetryMs);
    // Created before the event loop runs, or the timeout could pass unnoticed.
    QSignalSpy asked(retry, &QTimer::timeout);
    // The minute is only an upper limit; wait() returns as soon as the timer fires.
    QVERIFY(asked.wait(60000));
    QCOMPARE(view.topicTextField()->text(), title);
}

// All times are fixed and in the past, so the drawn dates are the same on each run and match the
// stored images.
void tst_PZTimelineRows::screenshots_data()
{
    QTest::addColumn<QByteArray>("binder");
    QTest::addColumn<QString>("reference");
    QTest::newRow("normal") << QByteArray("{\"id\":\"B1\",\"name\":\"Launch plans\",\"unread\":3," + QByteArray(kMembers)
                                          + ",\"last_feed\":{\"sequence\":2,\"timestamp\":1614852000000,\"type\":102,"
                                            "\"actor_first_name\":\"Ann\",\"board_comment\":{\"text\":\"The draft is ready for a "
                                            "look, comments welcome before Friday please\"}}}")
                            << "timeline_row_normal.png";
    QTest::newRow("invitation") << QByteArray("{\"id\":\"B2\",\"name\":\"Budget\",\"status\":10,\"is_private\":true,"
                                              "\"members\":[{\"id\":\"U0\",\"is_myself\":true},{\"id\":\"U2\",\"first_name\":\"Bo\"}],"
                                              "\"last_feed\":{\"sequence\":1,\"timestamp\":1614852000000,\"type\":102,"
                                              "\"actor_first_name\":\"Bo\",\"board_comment\":{\"text\":\"Join us\"}}}")
                                << "timeline_row_invitation.png";
    QTest::newRow("meet") << QByteArray("{\"id\":\"M1\",\"is_meet\":true,\"is_owner\":true,\"name\":\"Weekly sync\","
                                        "\"owner_id\":\"U1\",\"updated_time\":1614852000000,"
                                        "\"scheduled_start\":1614852000000,\"scheduled_end\":1614857400000,"
                                        "\"members\":[{\"id\":\"U1\",\"first_name\":\"Ann\"}]}")
                          << "timeline_row_meet.png";
}

// Compares each row with its stored picture. The white, filled background keeps the style's window
// colour out of the comparison.
void tst_PZTimelineRows::screenshots()
{
    QFETCH(QByteArray, binder);
    QFETCH(QString, reference);
    const CUserBoardPtr b = board(binder);
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    // Meets and other binders have separate row classes and fill functions, so the binder decides
    // which pair is tested.
    if (b->isMeet()) {
        PZTimeLineTopicMeetCellView view;
        view.setPalette(white);
        view.setAutoFillBackground(true);
        // One hour before the scheduled start. With an owner's binder that has not started, this
        // is the case in which the start button shows.
        PZTimelineCellFiller::updateMeetCell(&view, b, QDateTime(QDate(2021, 3, 4), QTime(9, 0), Qt::UTC));
        RAVELO_COMPARE_WITH_REFERENCE(grab(view), QStringLiteral(RAVELO_TEST_DATA_DIR "/") + reference);
    } else {
        PZTimeLineTopicCellView view;
        view.setPalette(white);
        view.setAutoFillBackground(true);
        PZTimelineCellFiller::updateCell(&view, b);
        RAVELO_COMPARE_WITH_REFERENCE(grab(view), QStringLiteral(RAVELO_TEST_DATA_DIR "/") + reference);
    }
}

// Written out instead of using QTEST_MAIN, because the environment has to be set before the
// application object exists.
int main(int argc, char** argv)
{
    // Dates and times in the rows are local: fix the zone and the format.
    qputenv("TZ", "UTC");
    // Read when QApplication is constructed, so it must come first. It lets the widget tests run
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Sets the default for QLocale objects created later, so date and time formats do not follow
    // the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    tst_PZTimelineRows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PZTimelineRows.moc"
