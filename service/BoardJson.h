#pragma once
// Builds the wire objects of binders, members, feeds, pages and to-dos as one
// user sees them (status, unread count, "is_myself" are per user). One builder
// per answer: it caches the accounts it reads.
#include "service/Account.h"
#include "service/BoardStore.h"
#include "service/FeedStore.h"
#include "service/PageStore.h"
#include "service/TodoStore.h"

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
    static QJsonObject page(const PageRow& row);
    static QJsonObject todo(const TodoRow& row);

private:
    const std::optional<Account>& account(const QString& userId);

    BoardActions& m_actions;
    AccountStore& m_accounts;
    QString m_viewerId;
    QHash<QString, std::optional<Account>> m_accountCache;
    QHash<QString, int> m_accessCache; // boardId/userId → access type, for actors
};
