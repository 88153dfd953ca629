/*
 * Reports how a search inside one binder ended: feeds, pages and to-dos together in a single call,
 * or a code with a message. Both callbacks also pass the binder and the keyword, so one delegate
 * can serve several models. The default bodies do nothing.
 */
#pragma once
#include "SDK/CBoardPage.h"
#include "SDK/CBoardTodo.h"
#include "SDK/CObjectFeed.h"
#include "SDK/CUserBoard.h"

#include <QList>
#include <QString>

class BoardViewModelDelegate {
public:
    virtual ~BoardViewModelDelegate() = default;
    virtual void onBoardSearchRequestSuccessWithFeeds(const QList<CObjectFeedPtr>& feeds, const QList<CBoardPagePtr>& pages,
                                                      const QList<CBoardTodoPtr>& todos, const CUserBoardPtr& board,
                                                      const QString& keyword)
    {
        Q_UNUSED(feeds);
        Q_UNUSED(pages);
        Q_UNUSED(todos);
        Q_UNUSED(board);
        Q_UNUSED(keyword);
    }
    virtual void onBoardSearchRequestFailed(qint32 code, const QString& message, const CUserBoardPtr& board, const QString& keyword)
    {
        Q_UNUSED(code);
        Q_UNUSED(message);
        Q_UNUSED(board);
        Q_UNUSED(keyword);
    }
};
