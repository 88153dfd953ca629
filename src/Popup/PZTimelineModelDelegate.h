#pragma once
// What the timeline's owner (the popup's view controller) hears from the list:
// table changes to animate and the reports its own delegate passes on.
#include "SDK/CUserBoard.h"

#include <QList>
#include <QString>

class PZTimelineModelDelegate {
public:
    enum class RowAnimation { SlideUp,
                              SlideLeft,
                              SlideDown };

    virtual ~PZTimelineModelDelegate() = default;

    // The whole list changed.
    virtual void timelineReloadData() {}
    virtual void timelineInsertRow(qsizetype row, RowAnimation animation) { (void)row, (void)animation; }
    // Rows that came together (a page of the list), shown at once without a
    // slide; `rows` are their places in the new list, ascending.
    virtual void timelineInsertRows(const QList<qsizetype>& rows) { (void)rows; }
    virtual void timelineRemoveRow(qsizetype row, RowAnimation animation) { (void)row, (void)animation; }
    virtual void timelineMoveRow(qsizetype from, qsizetype to) { (void)from, (void)to; }
    virtual void timelineReloadRow(qsizetype row) { (void)row; }
    // The list or the empty state shows; the preferred size is reported again.
    virtual void timelineRefresh() {}
    // The list's later pages began or stopped coming (listLoading(), listLoadingFailure()).
    virtual void timelineListLoadingChanged() {}

    virtual void timelineRequestJoinMeet(const CUserBoardPtr& board) { (void)board; }
    virtual void timelineUnRequestJoinMeet(const CUserBoardPtr& board) { (void)board; }
    virtual void timelineUnreadCount(qint64 count) { (void)count; }
    // A row asks to open its binder; true when it was opened.
    virtual bool timelineOpenBoardId(const QString& boardId)
    {
        (void)boardId;
        return false;
    }
};
