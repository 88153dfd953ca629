#pragma once
// Which binders the picker lists, their order and the search filter.
#include "Transfer/PZBoardEntity.h"

#include <QList>
#include <QString>

class PZTopicListRules {
public:
    // A binder, not a meet, status 0 (no invitation), access type 200 or more.
    static bool isEligible(const CUserBoardPtr& board);
    // A meet: its start when started, else its creation; otherwise the last
    // feed's time, else the binder's update time.
    static quint64 activityTime(const CUserBoardPtr& board);
    // Greater status first, then the later activity first.
    static void sort(QList<PZBoardEntityPtr>& entities);
    // The entities whose title holds `text`, ignoring case and accents; all for "".
    static QList<PZBoardEntityPtr> filter(const QList<PZBoardEntityPtr>& all, const QString& text);
};
