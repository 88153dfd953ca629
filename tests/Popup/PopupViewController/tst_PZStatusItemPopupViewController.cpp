// The timeline controller's table: the row kind for each binder, the meet
// buttons reaching the delegate, and the size reported for the popover.
#include "Helpers/Views/PZButton.h"
#include "Helpers/Views/PZTableView.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Popup/PZTimeLineTopicCellView.h"
#include "Popup/PZTimeLineTopicMeetCellView.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

CUserBoardPtr board(const QByteArray& text) { return CUserBoard::fromJson(QJsonDocument::fromJson(text).object()); }

struct Recorder : PZStatusItemPopupViewControllerDelegate {
    QStringList calls;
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

class tst_PZStatusItemPopupViewController : public QObject {
    Q_OBJECT

private slots:
    void rowsAndMeetButtons();
    void preferredSizeFollowsTheRows();
};

void tst_PZStatusItemPopupViewController::rowsAndMeetButtons()
{
    Recorder recorder;
    PZStatusItemPopupViewController controller;
    controller.setDelegate(&recorder);
    controller.setAttribute(Qt::WA_DontShowOnScreen);
    controller.show();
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
            if (!meet->joinButton()->isHidden())
                meet->joinButton()->click();
            if (!meet->startButton()->isHidden())
                meet->startButton()->click();
        } else if (auto* topic = qobject_cast<PZTimeLineTopicCellView*>(view)) {
            kinds << "topic " + topic->boardId();
        }
    }
    kinds.sort();
    QCOMPARE(kinds, (QStringList{"meet M1", "meet M2", "topic B1"}));
    recorder.calls.sort();
    QCOMPARE(recorder.calls, (QStringList{"join K7", "start M2"}));
}

void tst_PZStatusItemPopupViewController::preferredSizeFollowsTheRows()
{
    Recorder recorder;
    PZStatusItemPopupViewController controller;
    controller.setDelegate(&recorder);
    const QSizeF empty = controller.updateContentSize();
    QCOMPARE(recorder.size, empty);
    controller.model()->onConversationCreated(board(R"({"id":"B1","name":"Plans","unread":2})"));
    const QSizeF one = controller.updateContentSize();
    QCOMPARE(one.width(), empty.width());
    // Empty shows room for two rows, one binder a single row.
    QCOMPARE(empty.height() - one.height(), controller.tableView()->rowHeight());
}

QTEST_MAIN(tst_PZStatusItemPopupViewController)
#include "tst_PZStatusItemPopupViewController.moc"
