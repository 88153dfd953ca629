#pragma once
// Fills the timeline's row views from a binder. A fill sets every element of
// the row, so a reused view keeps nothing of the binder it showed before.
#include "SDK/CBoardUser.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"

#include <QDateTime>
#include <QList>
#include <QString>

class PZTimeLineTopicCellView;
class PZTimeLineTopicMeetCellView;

class PZTimelineCellFiller {
public:
    // How long an untitled binder waits before its name is asked again.
    static constexpr int kNameRetryMs = 2000;
    // The object name of that wait's timer, a child of the row view.
    static constexpr const char* kNameRetryTimer = "nameRetry";

    // The name before the feed's sentence; possibly empty.
    static QString actorName(const CObjectFeedPtr& feed);
    // The row's second line; empty without a last feed.
    static QString feedLine(const CUserBoardPtr& board);
    // The members whose pictures a chat shows, in the order they are added.
    static QList<CBoardUserPtr> pictureMembers(const CUserBoardPtr& board);
    // Scheduled meets only: date, time and length; empty when a time is missing.
    static QString meetScheduleLine(const CUserBoardPtr& board);

    static void updateCell(PZTimeLineTopicCellView* view, const CUserBoardPtr& board);
    static void updateMeetCell(PZTimeLineTopicMeetCellView* view, const CUserBoardPtr& board,
                               const QDateTime& now = QDateTime::currentDateTimeUtc());

private:
    static QString memberName(const CBoardUserPtr& member);
    static QString rowTime(const CUserBoardPtr& board);
};
