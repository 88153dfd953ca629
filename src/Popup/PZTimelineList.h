#pragma once
// The binders the timeline lists (unread feeds, invitations, meets), kept in
// display order: higher status first, then the most recent first.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Popup/PZTimelineModelDelegate.h"
#include "SDK/CUserBoard.h"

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
    void conversationUpdated(const CUserBoardPtr& board);
    void conversationDeleted(const CUserBoardPtr& board);

    // An invitation counts 1, a meet nothing, any other binder its unread count.
    qint64 getTotalUnreadFeedCount();
    qint64 totalUnreadFeedCount() const { return m_totalUnreadFeedCount; }

    // Five rows and half of the sixth at most; two rows' height when empty.
    QSizeF preferredSize(double width, double rowHeight, double intercellSpacing, double statusBarHeight) const;

private:
    void reportUnreadCount();
    void addConversation(const CUserBoardPtr& board, bool mayAskToJoin);

    PZDelegatePointer<PZTimelineModelDelegate> m_delegate;
    QList<CUserBoardPtr> m_topicArray;
    qint64 m_totalUnreadFeedCount = 0;
    QMutex m_sortLock;
};
