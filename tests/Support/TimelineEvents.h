#pragma once
// Test support: what the timeline tells its owner (the popup's view
// controller), written down one line a call: "insert 1 up", "move 3 1",
// "redraw 2", "unread 6", "join <binder>".
#include "Popup/PZTimelineModelDelegate.h"

#include <QStringList>

#include <utility>

class TimelineEvents : public PZTimelineModelDelegate {
public:
    // How a meet to join or leave is named: by its binder's id or its name.
    enum class MeetsBy { Id,
                         Name };

    explicit TimelineEvents(MeetsBy meetsBy = MeetsBy::Id)
        : m_meetsBy(meetsBy)
    {
    }

    QStringList events;

    void timelineReloadData() override { events << QStringLiteral("reload"); }
    void timelineInsertRow(qsizetype row, RowAnimation a) override
    {
        events << QStringLiteral("insert %1 %2").arg(row).arg(animationName(a));
    }
    void timelineInsertRows(const QList<qsizetype>& rows) override
    {
        QStringList places;
        for (qsizetype row : rows)
            places << QString::number(row);
        events << QStringLiteral("insert rows ") + places.join(QLatin1Char(' '));
    }
    void timelineRemoveRow(qsizetype row, RowAnimation a) override
    {
        events << QStringLiteral("remove %1 %2").arg(row).arg(animationName(a));
    }
    void timelineMoveRow(qsizetype from, qsizetype to) override { events << QStringLiteral("move %1 %2").arg(from).arg(to); }
    void timelineReloadRow(qsizetype row) override { events << QStringLiteral("redraw %1").arg(row); }
    void timelineRefresh() override { events << QStringLiteral("refresh"); }
    void timelineRequestJoinMeet(const CUserBoardPtr& b) override { events << "join " + meetName(b); }
    void timelineUnRequestJoinMeet(const CUserBoardPtr& b) override { events << "unjoin " + meetName(b); }
    void timelineUnreadCount(qint64 count) override { events << QStringLiteral("unread %1").arg(count); }

    // The lines since the last call.
    QStringList take() { return std::exchange(events, {}); }

    static QString animationName(RowAnimation a)
    {
        switch (a) {
        case RowAnimation::SlideUp:
            return QStringLiteral("up");
        case RowAnimation::SlideLeft:
            return QStringLiteral("left");
        case RowAnimation::SlideDown:
            return QStringLiteral("down");
        }
        return {};
    }

private:
    QString meetName(const CUserBoardPtr& b) const { return m_meetsBy == MeetsBy::Id ? b->getBoardId() : b->getBoardName(); }

    MeetsBy m_meetsBy;
};
