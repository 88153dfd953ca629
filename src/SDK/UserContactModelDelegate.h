#pragma once
#include "SDK/CUserBoard.h"
#include "SDK/CUserContact.h"

#include <QList>

class UserContactModelDelegate {
public:
    virtual ~UserContactModelDelegate() = default;
    virtual void onConversationCreated(const CUserBoardPtr& board) { Q_UNUSED(board); }
    // A binder of the session's first list told as its page comes: there
    // before the session, not new (a meet going in it is no call).
    virtual void onConversationListed(const CUserBoardPtr& board) { onConversationCreated(board); }
    // One page of such binders at once, in the page's order.
    virtual void onConversationsListed(const QList<CUserBoardPtr>& boards)
    {
        for (const CUserBoardPtr& board : boards)
            onConversationListed(board);
    }
    virtual void onConversationUpdated(const CUserBoardPtr& board) { Q_UNUSED(board); }
    // The session's first list: its later pages coming (`loading`), or all in
    // (`code` 0), or failed after its first page (the code).
    virtual void onConversationListLoading(bool loading, qint32 code)
    {
        Q_UNUSED(loading);
        Q_UNUSED(code);
    }
    virtual void onConversationDeleted(const CUserBoardPtr& board) { Q_UNUSED(board); }
    virtual void onContactCreated(const CUserContactPtr& contact) { Q_UNUSED(contact); }
    virtual void onContactUpdated(const CUserContactPtr& contact) { Q_UNUSED(contact); }
    virtual void onContactDeleted(const CUserContactPtr& contact) { Q_UNUSED(contact); }
    // Never sent: a new last feed arrives as onConversationUpdated.
    virtual void onLastFeedUpdated(const CUserBoardPtr& board) { Q_UNUSED(board); }
};
