/*
 * Decides which binders can be picked and puts them in order, without keeping any state of its
 * own. The picker passes its entities through isEligible and sort when it loads, and through
 * filter on each search.
 */
#include "Transfer/PZTopicListRules.h"

#include "SDK/SdkTextMatch.h"
#include "Transfer/PZBoardPicture.h"

#include <algorithm>

bool PZTopicListRules::isEligible(const CUserBoardPtr& board)
{
    return board && board->kind() == SdkObject::Kind::UserBoard && !board->isMeet() && board->getStatus() == 0
        && quint32(board->getAccessType()) >= 200;
}

quint64 PZTopicListRules::activityTime(const CUserBoardPtr& board)
{
    if (!board)
        return 0;
    if (board->isMeet())
        return board->isMeetStarted() ? board->getStartTime() : board->getCreatedTime();
    return board->getLastFeedTimestamp() != 0 ? board->getLastFeedTimestamp() : board->getBoardUpdatedTime();
}

void PZTopicListRules::sort(QList<PZBoardEntityPtr>& entities)
{
    // An entity without a binder counts as status 0 and time 0. With equal status, times 50 and 90
    // come out as 90, 50; full ties keep their incoming order because the sort is stable.
    std::stable_sort(entities.begin(), entities.end(), [](const PZBoardEntityPtr& a, const PZBoardEntityPtr& b) {
        const qint32 sa = a->userBoard ? a->userBoard->getStatus() : 0;
        const qint32 sb = b->userBoard ? b->userBoard->getStatus() : 0;
        if (sa != sb)
            return sa > sb;
        return activityTime(a->userBoard) > activityTime(b->userBoard);
    });
}

QList<PZBoardEntityPtr> PZTopicListRules::filter(const QList<PZBoardEntityPtr>& all, const QString& text)
{
    if (text.isEmpty())
        return all;
    // Appending in list order keeps the sorting, so a filtered list needs no second sort.
    QList<PZBoardEntityPtr> out;
    for (const PZBoardEntityPtr& e : all)
        if (SdkTextMatch::contains(PZBoardPicture::displayName(e->userBoard), text))
            out.append(e);
    return out;
}
