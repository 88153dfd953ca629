// The timeline controller's table: the row kind for each binder, the meet
// buttons reaching the delegate, the size reported for the popover, and rows
// made while the popover is hidden filled once shown.
#include "../../Helpers/Views/PictureViews/ReferenceImage.h"
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZTableView.h"
#include "Popup/PZOpenTimelineButton.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Popup/PZTimeLineTopicCellView.h"
#include "Popup/PZTimeLineTopicMeetCellView.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QApplication>
#include <QtTest>

namespace {

// The text is a whole JSON object, braces included. Text that does not parse gives an empty object
// and no error, so a mistake in a fixture only shows in the checks that follow.
CUserBoardPtr board(const QByteArray& text) { return CUserBoard::fromJson(QJsonDocument::fromJson(text).object()); }

// Every text of a row, in the order its labels were made.
QStringList texts(const QWidget* row)
{
    QStringList out;
    // The search goes through the whole tree below the row, so labels inside nested widgets count
    // too. Two rows built the same way therefore give lists that can be compared entry by entry.
    for (const QLabel* label : row->findChildren<QLabel*>())
        out << label->text();
    return out;
}

// The two row kinds keep their time in different labels. Any other widget gives null, and the
// callers use the result unchecked, so they must pass a topic row or a meet row.
QLabel* timeLabel(QWidget* row)
{
    if (auto* meet = qobject_cast<PZTimeLineTopicMeetCellView*>(row))
        return meet->updateTimeLabel();
    if (auto* topic = qobject_cast<PZTimeLineTopicCellView*>(row))
        return topic->timestampTextField();
    return nullptr;
}

// Notes what the controller tells its delegate. Actions go into the list as text with their
// argument, while the reported size is kept apart, so a resize never disturbs a comparison of the
// calls.
struct Recorder : PZStatusItemPopupViewControllerDelegate {
    QStringList calls;
    void statusItemPopupViewControllerOpenTimeline(PZStatusItemPopupViewController*) override { calls << "timeline"; }
    QSizeF size;
    void statusItemPopupViewControllerResizeContent(PZStatusItemPopupViewController*, const QSizeF& s) override { size = s; }
    void statusItemPopupViewControllerJoinMeetWithSessionKey(PZStatusItemPopupViewController*, const QString& key) override
    {
        calls << "join " + key;
    }
    void statusItemPopupViewControllerStartMeetWithBoardId(PZStatusItemPopupViewController*, const QString& id) override
    {
        calls << "start " + id;
    }
};

}  // namespace

// The tests build their own controllers and play the part of the session by calling the model's
// conversation handlers directly, so no service is needed. Where a binder changes, the same object
// is changed in place and handed in again.
class tst_PZStatusItemPopupViewController : public QObject {
    Q_OBJECT

private slots:
    // The reference pictures are drawn in this font.
    void initTestCase() { QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"))); }
    void rowsAndMeetButtons();
    void preferredSizeFollowsTheRows();
    void emptyStateOffersTheTimeline();
    void emptyStateLooks();
    void leavingRowsSlideTheirWay_data();
    void leavingRowsSlideTheirWay();
    void rowsMadeWhileHiddenAreFilledWhenShown_data();
    void rowsMadeWhileHiddenAreFilledWhenShown();
};

void tst_PZStatusItemPopupViewController::rowsAndMeetButtons()
{
    // Declared before the controller and so destroyed after it, which keeps the delegate pointer
    // valid for the controller's whole life.
    Recorder recorder;
    PZStatusItemPopupViewController controller;
    controller.setDelegate(&recorder);
    // With this attribute show() makes the widget count as visible without putting a window on the
    // screen.
    controller.setAttribute(Qt::WA_DontShowOnScreen);
    controller.show();
    // One binder for each outcome: B1 is a plain unread binder, M1 a started meet with a session
    // key, M2 a scheduled meet of the user's own.
    controller.model()->onConversationCreated(board(R"({"id":"B1","name":"Plans","unread":2,"last_feed_time":5})"));
    controller.model()->onConversationCreated(
        board(R"({"id":"M1","is_meet":true,"meet_started":true,"session_key":"K7","start_time":9})"));
    controller.model()->onConversationCreated(
        board(R"({"id":"M2","is_meet":true,"is_owner":true,"scheduled_start":1,"scheduled_end":2,"start_time":8})"));
    QCOMPARE(controller.model()->numberOfRows(), 3);

    QStringList kinds;
    for (qint64 row = 0; row < 3; ++row) {
        QWidget* view = controller.tableView()->viewAtColumnRow(0, row, true);
        if (auto* meet = qobject_cast<PZTimeLineTopicMeetCellView*>(view)) {
            kinds << "meet " + meet->boardId();
            // isHidden() asks about the button itself, whatever its parents' state. Only offered
            // buttons are clicked, so a button wrongly offered would add a call and fail the
            // comparison at the end.
            if (!meet->joinButton()->isHidden())
                meet->joinButton()->click();
            if (!meet->startButton()->isHidden())
                meet->startButton()->click();
        } else if (auto* topic = qobject_cast<PZTimeLineTopicCellView*>(view)) {
            kinds << "topic " + topic->boardId();
        }
    }
    // Sorted because this test is about the kind of each row and not about the order of the rows.
    kinds.sort();
    QCOMPARE(kinds, (QStringList{"meet M1", "meet M2", "topic B1"}));
    recorder.calls.sort();
    // Joining passes the session key K7, not the binder id M1; starting passes the binder id M2.
    QCOMPARE(recorder.calls, (QStringList{"join K7", "start M2"}));
}

void tst_PZStatusItemPopupViewController::preferredSizeFollowsTheRows()
{
    Recorder recorder;
    PZStatusItemPopupViewController controller;
    controller.setDelegate(&recorder);
    const QSizeF empty = controller.updateContentSize();
    // updateContentSize() both returns the size and reports it to the delegate, and the two must
    // be the same. The controller is never shown here, so the size has to come out right for a
    // hidden popover too.
    QCOMPARE(recorder.size, empty);
    controller.model()->onConversationCreated(board(R"({"id":"B1","name":"Plans","unread":2})"));
    const QSizeF one = controller.updateContentSize();
    QCOMPARE(one.width(), empty.width());
    // Empty shows room for two rows, one binder a single row.
    QCOMPARE(empty.height() - one.height(), controller.tableView()->rowHeight());
}

void tst_PZStatusItemPopupViewController::emptyStateOffersTheTimeline()
{
    Recorder recorder;
    PZStatusItemPopupViewController controller;
    controller.setDelegate(&recorder);
    controller.setAttribute(Qt::WA_DontShowOnScreen);
    controller.show();
    PZOpenTimelineButton* button = controller.openTimelineButton();
    // isVisible() is true only if the parents are shown as well, so this check depends on the
    // show() above.
    QVERIFY(button->isVisible());
    QVERIFY(controller.timelineReadIndicator()->isVisible());
    QVERIFY(!controller.tableView()->isVisible());
    QCOMPARE(button->text(), QStringLiteral("View History"));
    QCOMPARE(button->buttonCursor()->shape(), Qt::PointingHandCursor);
    // Drawn from "open_timeline" in nine parts: blue right to the corners' insets.
    const QImage background = PZOpenTimelineButton::backgroundForSize(QSize(120, 30));
    QCOMPARE(background.size(), QSize(120, 30));
    // The limits are loose, so the exact shade may change, but the middle must be plainly blue.
    // The corner pixel below must stay partly transparent, or the rounded corners were lost in the
    // stretching.
    QVERIFY(background.pixelColor(60, 15).blue() > 150 && background.pixelColor(60, 15).red() < 60);
    QVERIFY(background.pixelColor(0, 0).alpha() < 255);
    button->click();
    QCOMPARE(recorder.calls, QStringList{"timeline"});

    const CUserBoardPtr plans = board(R"({"id":"B1","name":"Plans","unread":2})");
    controller.model()->onConversationCreated(plans);
    QVERIFY(!button->isVisible());
    QVERIFY(!controller.timelineReadIndicator()->isVisible());
    QVERIFY(controller.tableView()->isVisible());
    // The model holds this same object, so the change is already in its list; the update call is
    // what makes it look at the binder again.
    plans->applyJson(QJsonDocument::fromJson(R"({"unread":0})").object(), nullptr);
    controller.model()->onConversationUpdated(plans);
    // No events run between the update and this check, so the empty state must return within the
    // call and cannot wait for the row to finish sliding out.
    QVERIFY(button->isVisible());
}

void tst_PZStatusItemPopupViewController::emptyStateLooks()
{
    PZStatusItemPopupViewController controller;
    controller.setAttribute(Qt::WA_DontShowOnScreen);
    // The picture depends on this size and on the font set in initTestCase(); changing either
    // calls for a new reference picture.
    controller.resize(PZStatusItemPopupViewController::kWidth, 200);
    controller.show();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QString problem = ReferenceImage::compare(ReferenceImage::render(controller),
                                                    QStringLiteral(RAVELO_TEST_DATA_DIR), QStringLiteral("popup_empty_state"));
    // The comparison answers with a text that is empty on a match and is otherwise printed as the
    // reason for the failure.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void tst_PZStatusItemPopupViewController::leavingRowsSlideTheirWay_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QPoint>("direction");
    // A binder read elsewhere slides left; a deleted one slides down.
    QTest::newRow("read") << false << QPoint(-1, 0);
    // The direction holds only the signs of the movement. Qt's y grows downwards, so down is +1.
    QTest::newRow("deleted") << true << QPoint(0, 1);
}

void tst_PZStatusItemPopupViewController::leavingRowsSlideTheirWay()
{
    QFETCH(bool, deleted);
    QFETCH(QPoint, direction);
    PZStatusItemPopupViewController controller;
    controller.setAttribute(Qt::WA_DontShowOnScreen);
    controller.show();
    const CUserBoardPtr plans = board(R"({"id":"B1","name":"Plans","unread":2,"last_feed_time":5})");
    controller.model()->onConversationCreated(plans);
    // The second binder stays, so the table still has a row and does not give way to the empty
    // state while the first one slides. Its feed time 3 is older than 5, which puts B1 at row 0.
    controller.model()->onConversationCreated(board(R"({"id":"B2","name":"Other","unread":1,"last_feed_time":3})"));
    QCoreApplication::processEvents();
    PZTableView* table = controller.tableView();
    // New rows may slide in too. Measured before they rest, the starting place would be wrong.
    QTRY_VERIFY(!table->isSliding());
    // The pointer turns null when the table deletes the row view, so the test can keep asking
    // about it without touching freed memory.
    QPointer<TableRowView> leaving = table->rowViewAtRow(0, true);
    QVERIFY(leaving);
    const QRect place = leaving->geometry();
    if (deleted) {
        controller.model()->onConversationDeleted(plans);
    } else {
        plans->applyJson(QJsonDocument::fromJson(R"({"unread":0})").object(), nullptr);
        controller.model()->onConversationUpdated(plans);
    }
    // The model drops the row at once, while its view lives on until the slide ends.
    QCOMPARE(controller.model()->numberOfRows(), 1);
    QVERIFY(table->isSliding());
    // On a slow machine the slide may be over before it is looked at, so a row already gone passes
    // as well. More than 10 pixels of movement makes the direction certain.
    QTRY_VERIFY(!leaving || (leaving->geometry().topLeft() - place.topLeft()).manhattanLength() > 10);
    if (leaving) {
        const QPoint moved = leaving->geometry().topLeft() - place.topLeft();
        // Each axis is reduced to its sign: a move of (-14, 0) becomes (-1, 0). Both axes are
        // compared, so a diagonal slide fails.
        QCOMPARE(QPoint(moved.x() > 0 ? 1 : moved.x() < 0 ? -1
                                                          : 0,
                        moved.y() > 0 ? 1 : moved.y() < 0 ? -1
                                                          : 0),
                 direction);
    }
    QTRY_VERIFY(!leaving);
}

void tst_PZStatusItemPopupViewController::rowsMadeWhileHiddenAreFilledWhenShown_data()
{
    // The binder travels as text so that each controller below builds an object of its own from it
    // and the two share nothing.
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("topic") << QByteArray(R"({"id":"B1","name":"Plans","unread":2,"last_feed_time":5})");
    QTest::newRow("meet") << QByteArray(
        R"({"id":"M2","is_meet":true,"is_owner":true,"name":"Review","scheduled_start":1000,"scheduled_end":1801000,"start_time":8})");
}

void tst_PZStatusItemPopupViewController::rowsMadeWhileHiddenAreFilledWhenShown()
{
    QFETCH(QByteArray, json);
    // What a row shows when it is made in a shown popover.
    PZStatusItemPopupViewController shown;
    shown.setAttribute(Qt::WA_DontShowOnScreen);
    shown.show();
    shown.model()->onConversationCreated(board(json));
    QWidget* seen = shown.tableView()->viewAtColumnRow(0, 0, true);
    QVERIFY(seen);
    const QStringList expected = texts(seen);
    // Guards the comparison at the end: if neither row were ever filled, two lists of empty texts
    // could still be equal.
    QVERIFY(!timeLabel(seen)->text().isEmpty());

    // The same binder listed while the popover is hidden: its row waits.
    PZStatusItemPopupViewController hidden;
    hidden.setAttribute(Qt::WA_DontShowOnScreen);
    hidden.model()->onConversationCreated(board(json));
    QWidget* waiting = hidden.tableView()->viewAtColumnRow(0, 0, true);
    QVERIFY(waiting);
    // An empty time is the sign that the row exists but has not been filled.
    QVERIFY(timeLabel(waiting)->text().isEmpty());
    hidden.show();
    // The very same widget must be filled by show() itself, with no events run in between. A row
    // built anew would fail here.
    QCOMPARE(hidden.tableView()->viewAtColumnRow(0, 0, false), waiting);
    QCOMPARE(texts(waiting), expected);
}

QTEST_MAIN(tst_PZStatusItemPopupViewController)
#include "tst_PZStatusItemPopupViewController.moc"
