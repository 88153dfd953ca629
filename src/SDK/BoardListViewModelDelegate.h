/*
 * Receives the outcome of a search over the user's binders through callbacks with empty default
 * bodies, so a subclass overrides just the ones it needs. A search ends either in a list of
 * binders or in a code with a message. Both answers carry the keyword, which lets the receiver
 * match an answer to the query that caused it when several searches overlap.
 */
#pragma once
#include "SDK/CUserBoard.h"
#include "SDK/CUserBoardCategory.h"

#include <QList>
#include <QString>

class BoardListViewModelDelegate {
public:
    // Virtual, so deleting a subclass object through a pointer to this interface runs the subclass
    // destructor too.
    virtual ~BoardListViewModelDelegate() = default;
    virtual void onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword)
    {
        Q_UNUSED(boards);
        Q_UNUSED(keyword);
    }
    virtual void onBoardSearchRequestFailed(qint32 code, const QString& message, const QString& keyword)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
        Q_UNUSED(keyword);
    }
    // Declared for the callers that log them; never sent (the conversation
    // callbacks carry these changes, and no category request is ever made).
    virtual void userBoardCreated(const CUserBoardPtr& board) { Q_UNUSED(board); }
    virtual void userBoardUpdated(const CUserBoardPtr& board) { Q_UNUSED(board); }
    virtual void userBoardDeleted(const CUserBoardPtr& board) { Q_UNUSED(board); }
    virtual void userBoardCategoryCreated(const CUserBoardCategoryPtr& category) { Q_UNUSED(category); }
    virtual void userBoardCategoryUpdated(const CUserBoardCategoryPtr& category) { Q_UNUSED(category); }
    virtual void userBoardCategoryDeleted(const CUserBoardCategoryPtr& category) { Q_UNUSED(category); }
    virtual void onCategoryRequestSuccess(const QList<CUserBoardCategoryPtr>& categories) { Q_UNUSED(categories); }
    virtual void onCategoryRequestFailed(qint32 code, const QString& message)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
    }
};
