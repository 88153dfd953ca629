#pragma once
// The binders the timeline lists (unread feeds, invitations, meets), kept in
// display order: higher status first, then the most recent first.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Popup/PZTimelineModelDelegate.h"
#include "SDK/CUserBoard.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSizeF>

class PZTimelineList {
public:
    explicit PZTimelineList(PZTimelineModelDelegate* delegate = nullptr);

    void setDelegate(PZTimelineModelDelegate* delegate) { m_delegate = delegate; }

    static bool isListed(const CUserBoardPtr& board);
    // -1 when a comes before b, 1 when after, 0 when they sort together.
    static int compareBoards(const CUserBoardPtr& a, const CUserBoardPtr& b);
    // The time a binder sorts by within its status.
    static quint64 sortTime(const CUserBoard& board);

    const QList<CUserBoardPtr>& topicArray() const { return m_topicArray; }
    qsizetype count() const { return m_topicArray.size(); }
    CUserBoardPtr boardAt(qsizetype row) const;
    qsizetype indexOfBoard(const CUserBoardPtr& board) const;

    // Rebuilds the list from the user's conversations and reports the unread total.
    void reload(const QList<CUserBoardPtr>& conversations);
    void clear();
    // Sorted insertion after all binders that sort together; -1 for no binder.
    qsizetype insertNewBoard(const CUserBoardPtr& board);

    void conversationCreated(const CUserBoardPtr& board);
    // One there before the session, told late: listed as created, but a meet
    // going in it does not ask to be joined.
    void conversationListed(const CUserBoardPtr& board);
    // A page of them: merged into the list in one pass and told as one insertion.
    void conversationsListed(const QList<CUserBoardPtr>& boards);
    void conversationUpdated(const CUserBoardPtr& board);
    void conversationDeleted(const CUserBoardPtr& board);

    // An invitation counts 1, a meet nothing, any other binder its unread count.
    static qint64 unreadShare(const CUserBoard& board);
    // Counted again over every row.
    qint64 getTotalUnreadFeedCount();
    // Kept as the rows come and go and change, without a pass over the list.
    qint64 totalUnreadFeedCount() const { return m_totalUnreadFeedCount; }

    // Five rows and half of the sixth at most; two rows' height when empty.
    QSizeF preferredSize(double width, double rowHeight, double intercellSpacing, double statusBarHeight) const;

private:
    void reportUnreadCount();
    void addConversation(const CUserBoardPtr& board, bool mayAskToJoin);
    // The running total follows a row: counted in, counted again, counted out.
    void countIn(const CUserBoard* board, qint64 share);
    void recount(const CUserBoard* board);
    void countOut(const CUserBoard* board);
    void removeRow(qsizetype row);

    PZDelegatePointer<PZTimelineModelDelegate> m_delegate;
    QList<CUserBoardPtr> m_topicArray;
    // Every listed binder with the share of the total it was last counted with.
    QHash<const CUserBoard*, qint64> m_counted;
    qint64 m_totalUnreadFeedCount = 0;
    QMutex m_sortLock;
};
