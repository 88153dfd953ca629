#pragma once
// Builds the wire objects of binders, members, feeds, pages and to-dos as one
// user sees them (status, unread count, "is_myself" are per user). One builder
// per answer or event: it caches what it reads, across the users it builds for.
#include "service/Stores/Account.h"
#include "service/Stores/BoardStore.h"
#include "service/Stores/FeedStore.h"
#include "service/Stores/PageStore.h"
#include "service/Stores/TodoStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

class BoardActions;
class AccountStore;

class BoardJson {
public:
    BoardJson(BoardActions& actions, AccountStore& accounts, QString viewerId);

    QJsonObject board(const BoardRow& row);
    QJsonObject member(const QString& boardId, const QString& userId, int accessType);
    QJsonObject feed(const FeedRow& row);
    // The viewer of the next objects built.
    void setViewer(const QString& viewerId) { m_viewerId = viewerId; }
    static QJsonObject page(const PageRow& row);
    static QJsonObject todo(const TodoRow& row);

private:
    const std::optional<Account>& account(const QString& userId);
    bool online(const QString& userId);
    const QStringList& teamNames(const QString& userId);
    const QList<MemberRow>& members(const QString& boardId);
    const std::optional<FeedRow>& lastFeed(const QString& boardId);

    BoardActions& m_actions;
    AccountStore& m_accounts;
    QString m_viewerId;
    QHash<QString, std::optional<Account>> m_accountCache;
    QHash<QString, int> m_accessCache;  // boardId/userId → access type, for actors
    QHash<QString, bool> m_online;
    QHash<QString, QStringList> m_teamNames;
    QHash<QString, QList<MemberRow>> m_members;
    QHash<QString, std::optional<FeedRow>> m_lastFeeds;
};
