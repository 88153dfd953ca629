#include "Popup/PZTimelineList.h"

#include "SDK/SdkConstants.h"

#include "Helpers/Categories/MutableArraySortInsert.h"
#include "Helpers/Utilities/PZLogTrace.h"

#include <algorithm>

using Animation = PZTimelineModelDelegate::RowAnimation;

PZTimelineList::PZTimelineList(PZTimelineModelDelegate* delegate)
    : m_delegate(delegate)
{
}

bool PZTimelineList::isListed(const CUserBoardPtr& board)
{
    return board && (board->getUnreadFeedCount() > 0 || board->getStatus() == RZBoardStatusInvited || board->isMeet());
}

quint64 PZTimelineList::sortTime(const CUserBoard& board)
{
    if (board.isMeet())
        return board.isMeetStarted() ? board.getStartTime() : board.getCreatedTime();
    return board.getLastFeedTimestamp() != 0 ? board.getLastFeedTimestamp() : board.getBoardUpdatedTime();
}

int PZTimelineList::compareBoards(const CUserBoardPtr& a, const CUserBoardPtr& b)
{
    const qint32 statusA = a->getStatus();
    const qint32 statusB = b->getStatus();
    if (statusA != statusB)
        return statusA > statusB ? -1 : 1;
    const quint64 timeA = sortTime(*a);
    const quint64 timeB = sortTime(*b);
    if (timeA != timeB)
        return timeA > timeB ? -1 : 1;
    return 0;
}

CUserBoardPtr PZTimelineList::boardAt(qsizetype row) const
{
    if (row < 0 || row >= m_topicArray.size())
        return nullptr;
    return m_topicArray.at(row);
}

qsizetype PZTimelineList::indexOfBoard(const CUserBoardPtr& board) const
{
    if (!board || !m_counted.contains(board.get()))
        return -1;
    return m_topicArray.indexOf(board);
}

qint64 PZTimelineList::unreadShare(const CUserBoard& board)
{
    if (board.isMeet())
        return 0;
    return board.getStatus() == RZBoardStatusInvited ? 1 : board.getUnreadFeedCount();
}

void PZTimelineList::countIn(const CUserBoard* board, qint64 share)
{
    m_counted.insert(board, share);
    m_totalUnreadFeedCount += share;
}

void PZTimelineList::recount(const CUserBoard* board)
{
    const auto it = m_counted.find(board);
    if (it == m_counted.end())
        return;
    const qint64 share = unreadShare(*board);
    m_totalUnreadFeedCount += share - it.value();
    it.value() = share;
}

void PZTimelineList::countOut(const CUserBoard* board)
{
    m_totalUnreadFeedCount -= m_counted.take(board);
}

void PZTimelineList::removeRow(qsizetype row)
{
    countOut(m_topicArray.at(row).get());
    m_topicArray.removeAt(row);
}

void PZTimelineList::reload(const QList<CUserBoardPtr>& conversations)
{
    m_topicArray.clear();
    m_counted.clear();
    m_totalUnreadFeedCount = 0;
    for (const CUserBoardPtr& board : conversations) {
        if (!board || m_counted.contains(board.get()) || !isListed(board))
            continue;
        countIn(board.get(), unreadShare(*board));
        m_topicArray.append(board);
    }
    {
        QMutexLocker locker(&m_sortLock);
        std::sort(m_topicArray.begin(), m_topicArray.end(),
                  [](const CUserBoardPtr& a, const CUserBoardPtr& b) { return compareBoards(a, b) < 0; });
    }
    if (m_delegate) {
        m_delegate->timelineReloadData();
        m_delegate->timelineRefresh();
    }
    // The badges must not stay at 0 until the first change arrives.
    reportUnreadCount();
}

void PZTimelineList::clear()
{
    m_topicArray.clear();
    m_counted.clear();
    m_totalUnreadFeedCount = 0;
    if (m_delegate)
        m_delegate->timelineReloadData();
}

qsizetype PZTimelineList::insertNewBoard(const CUserBoardPtr& board)
{
    if (!board || m_counted.contains(board.get()))
        return -1;
    countIn(board.get(), unreadShare(*board));
    return MutableArraySortInsert::insertObjectUsingCompare(m_topicArray, board, &PZTimelineList::compareBoards);
}

void PZTimelineList::conversationCreated(const CUserBoardPtr& board)
{
    addConversation(board, true);
}

void PZTimelineList::conversationListed(const CUserBoardPtr& board)
{
    addConversation(board, false);
}

void PZTimelineList::conversationsListed(const QList<CUserBoardPtr>& boards)
{
    QList<CUserBoardPtr> fresh;
    fresh.reserve(boards.size());
    for (const CUserBoardPtr& board : boards) {
        if (!board || m_counted.contains(board.get()) || !isListed(board))
            continue;
        countIn(board.get(), unreadShare(*board));
        fresh.append(board);
    }
    if (fresh.isEmpty())
        return;
    PZ_LOG("listed %d conversations", int(fresh.size()));
    // As one insertion after another would place them: each after the rows
    // that sort with it, those already listed and those of the page before it.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [](const CUserBoardPtr& a, const CUserBoardPtr& b) { return compareBoards(a, b) < 0; });
    QList<CUserBoardPtr> merged;
    merged.reserve(m_topicArray.size() + fresh.size());
    QList<qsizetype> rows;
    rows.reserve(fresh.size());
    qsizetype old = 0;
    for (const CUserBoardPtr& board : std::as_const(fresh)) {
        while (old < m_topicArray.size() && compareBoards(m_topicArray.at(old), board) <= 0)
            merged.append(m_topicArray.at(old++));
        rows.append(merged.size());
        merged.append(board);
    }
    while (old < m_topicArray.size())
        merged.append(m_topicArray.at(old++));
    m_topicArray = std::move(merged);
    if (m_delegate) {
        m_delegate->timelineInsertRows(rows);
        m_delegate->timelineRefresh();
    }
    reportUnreadCount();
}

void PZTimelineList::addConversation(const CUserBoardPtr& board, bool mayAskToJoin)
{
    if (!board)
        return;
    PZ_LOG("create conversation %@", board->getBoardId());
    if (indexOfBoard(board) >= 0)
        return;
    const CBoardUserPtr owner = board->getBoardOwner();
    if (mayAskToJoin && board->isMeet() && board->isMeetStarted() && !(owner && owner->isMyself()) && m_delegate)
        m_delegate->timelineRequestJoinMeet(board);
    if (isListed(board)) {
        const qsizetype row = insertNewBoard(board);
        if (row >= 0 && m_delegate)
            m_delegate->timelineInsertRow(row, Animation::SlideUp);
    }
    if (m_delegate)
        m_delegate->timelineRefresh();
    reportUnreadCount();
}

void PZTimelineList::conversationUpdated(const CUserBoardPtr& board)
{
    if (!board)
        return;
    PZ_LOG("conversation %@ updated", board->getBoardId());
    const qsizetype row = indexOfBoard(board);
    if (row >= 0) {
        PZ_LOG("update conversation");
        recount(board.get());
        if (board->isMeet() || board->getStatus() == RZBoardStatusInvited) {
            if (m_delegate)
                m_delegate->timelineReloadRow(row);
        } else if (board->getUnreadFeedCount() < 1) {
            removeRow(row);
            if (m_delegate) {
                m_delegate->timelineRemoveRow(row, Animation::SlideLeft);
                m_delegate->timelineRefresh();
            }
        } else {
            if (m_delegate)
                m_delegate->timelineReloadRow(row);
            removeRow(row);
            const qsizetype to = insertNewBoard(board);
            if (to >= 0 && to != row && m_delegate)
                m_delegate->timelineMoveRow(row, to);
        }
    } else if (!board->isMeet() && board->getStatus() != 10 && board->getUnreadFeedCount() > 0) {
        const qsizetype to = insertNewBoard(board);
        if (m_delegate) {
            if (to >= 0)
                m_delegate->timelineInsertRow(to, Animation::SlideUp);
            m_delegate->timelineRefresh();
        }
    }
    reportUnreadCount();
}

void PZTimelineList::conversationDeleted(const CUserBoardPtr& board)
{
    if (!board)
        return;
    PZ_LOG("delete conversation %@", board->getBoardId());
    if (board->isMeet() && board->isMeetEnded() && m_delegate)
        m_delegate->timelineUnRequestJoinMeet(board);
    const qsizetype row = indexOfBoard(board);
    if (row >= 0) {
        removeRow(row);
        if (m_delegate)
            m_delegate->timelineRemoveRow(row, Animation::SlideDown);
    }
    if (m_delegate)
        m_delegate->timelineRefresh();
    reportUnreadCount();
}

qint64 PZTimelineList::getTotalUnreadFeedCount()
{
    qint64 total = 0;
    for (const CUserBoardPtr& board : std::as_const(m_topicArray))
        total += unreadShare(*board);
    return total;
}

QSizeF PZTimelineList::preferredSize(double width, double rowHeight, double intercellSpacing,
                                     double statusBarHeight) const
{
    const double step = rowHeight + intercellSpacing;
    const qsizetype n = count();
    double listHeight = 0;
    if (n == 0)
        listHeight = 2 * step;
    else if (n <= 5)
        listHeight = static_cast<double>(n) * step;
    else
        listHeight = 5 * step + rowHeight / 2;
    return {width, statusBarHeight + 45 + 1 + listHeight};
}

void PZTimelineList::reportUnreadCount()
{
    if (m_delegate)
        m_delegate->timelineUnreadCount(m_totalUnreadFeedCount);
}
