/*
 * Writes the callbacks of four delegate interfaces into one ordered log of short colon-separated
 * strings, so a test can compare what happened and in which order. Each override that keeps
 * objects stores them first and then calls note(), which appends the text and runs the optional
 * hook. A hook therefore finds both the log and the object lists up to date. of() reads the log
 * back for one id.
 */
#pragma once
// Test support: a delegate of the conversation models that writes every
// callback down as text, keeping the objects it was handed.
#include "SDK/BoardListViewModelDelegate.h"
#include "SDK/BoardViewModelDelegate.h"
#include "SDK/UserContactModelDelegate.h"
#include "SDK/UserMeetStatusDelegate.h"

#include <QObject>
#include <QStringList>

#include <functional>

class ConversationRecorder : public QObject,
                             public UserContactModelDelegate,
                             public BoardListViewModelDelegate,
                             public BoardViewModelDelegate,
                             public UserMeetStatusDelegate {
public:
    QStringList events;
    // Board search replies, successful or failed, add their binder here too, while contact, roster
    // and list search events add nothing. An index into `events` is therefore not an index into
    // this list.
    QList<CUserBoardPtr> boards;  // in the order of the conversation callbacks
    QList<CUserContactPtr> contacts;
    // The search lists hold the last successful reply only: each success replaces them, and a
    // failure leaves them as they were.
    QList<CUserBoardPtr> searchBoards;
    QList<CObjectFeedPtr> searchFeeds;
    QList<CBoardPagePtr> searchPages;
    QList<CBoardTodoPtr> searchTodos;
    // Called with each event's text right after it is logged; may be left empty.
    std::function<void(const QString&)> onEvent;

    void onConversationCreated(const CUserBoardPtr& b) override { board(QStringLiteral("created"), b); }
    void onConversationListed(const CUserBoardPtr& b) override { board(QStringLiteral("listed"), b); }
    void onConversationUpdated(const CUserBoardPtr& b) override { board(QStringLiteral("updated"), b); }
    void onConversationDeleted(const CUserBoardPtr& b) override { board(QStringLiteral("deleted"), b); }
    void onContactCreated(const CUserContactPtr& c) override { contact(QStringLiteral("contactCreated"), c); }
    void onContactUpdated(const CUserContactPtr& c) override { contact(QStringLiteral("contactUpdated"), c); }
    void onContactDeleted(const CUserContactPtr& c) override { contact(QStringLiteral("contactDeleted"), c); }

    void onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& list, const QString& key) override
    {
        searchBoards = list;
        note(QStringLiteral("listSearch:%1:%2").arg(key).arg(list.size()));
    }
    void onBoardSearchRequestFailed(qint32 code, const QString&, const QString& key) override
    {
        note(QStringLiteral("listSearchFailed:%1:%2").arg(key).arg(code));
    }
    void onBoardSearchRequestSuccessWithFeeds(const QList<CObjectFeedPtr>& feeds, const QList<CBoardPagePtr>& pages,
                                              const QList<CBoardTodoPtr>& todos, const CUserBoardPtr& b, const QString& key) override
    {
        searchFeeds = feeds;
        searchPages = pages;
        searchTodos = todos;
        boards.append(b);
        note(QStringLiteral("boardSearch:%1:%2/%3/%4").arg(key).arg(feeds.size()).arg(pages.size()).arg(todos.size()));
    }
    // Only the code is logged; the error text is dropped.
    void onBoardSearchRequestFailed(qint32 code, const QString&, const CUserBoardPtr& b, const QString& key) override
    {
        boards.append(b);
        note(QStringLiteral("boardSearchFailed:%1:%2").arg(key).arg(code));
    }
    void onUserRosterEnter(const CSessionRosterPtr& r) override { note(QStringLiteral("rosterEnter:") + r->getUserId()); }
    void onUserRosterLeft(const CSessionRosterPtr& r) override { note(QStringLiteral("rosterLeft:") + r->getUserId()); }
    void onUserNotJoin() override { note(QStringLiteral("notJoin")); }
    void onSessionEnded() override { note(QStringLiteral("sessionEnded")); }

    // The events about one binder, e.g. {"created", "updated"}.
    QStringList of(const QString& boardId) const
    {
        QStringList out;
        // The colon is part of the match, so id "B1" finds "created:B1" but not "created:XB1". The
        // part before the first colon, here "created", is what is returned.
        for (const QString& e : events)
            if (e.endsWith(QLatin1Char(':') + boardId))
                out.append(e.section(QLatin1Char(':'), 0, 0));
        return out;
    }

private:
    void board(const QString& kind, const CUserBoardPtr& b)
    {
        boards.append(b);
        note(kind + QLatin1Char(':') + b->getBoardId());
    }
    void contact(const QString& kind, const CUserContactPtr& c)
    {
        contacts.append(c);
        note(kind + QLatin1Char(':') + c->getId());
    }
    // Every log entry passes through here. The append comes before the hook, so a hook that looks
    // at `events` sees the event it is called for.
    void note(const QString& e)
    {
        events.append(e);
        if (onEvent)
            onEvent(e);
    }
};
