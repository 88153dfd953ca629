#include "WebHost/PZWebHostSearchRows.h"

#include "Helpers/Categories/CBoardUserExtension.h"
#include "Helpers/Categories/CObjectFeedConversation.h"
#include "Helpers/Categories/CUserBoardExtension.h"
#include "SDK/CBoardComment.h"
#include "SDK/CUserBoard.h"

#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace PZWebHostSearchRows {

namespace {

    QString bounded(const QString& text)
    {
        return text.left(kMaxText);
    }

    // The row's fields when it is a list of `count` texts but the last `numbers`, which are numbers.
    std::optional<QVariantList> fields(const QVariant& row, qsizetype count, qsizetype numbers)
    {
        if (row.typeId() != QMetaType::QVariantList)
            return std::nullopt;
        const QVariantList list = row.toList();
        if (list.size() != count)
            return std::nullopt;
        for (qsizetype i = 0; i < count; ++i) {
            const int type = list.at(i).typeId();
            const bool wanted = i < count - numbers ? type == QMetaType::QString : type == QMetaType::LongLong;
            if (!wanted)
                return std::nullopt;
        }
        if (list.at(0).toString().isEmpty())
            return std::nullopt;
        return list;
    }

    // At most kMaxRows rows, each what `row` makes of an item; an item it makes nothing of is left out.
    template <typename T, typename Row>
    QVariantList writeRows(const QList<T>& items, Row row)
    {
        QVariantList rows;
        for (qsizetype i = 0; i < items.size() && rows.size() < kMaxRows; ++i) {
            if (std::optional<QVariantList> made = row(items.at(i)))
                rows.append(QVariant(*made));
        }
        return rows;
    }

    template <typename T, typename Read>
    QList<T> readRows(const QVariant& rows, Read read)
    {
        QList<T> out;
        if (rows.typeId() != QMetaType::QVariantList)
            return out;
        const QVariantList list = rows.toList();
        for (qsizetype i = 0; i < list.size() && out.size() < kMaxRows; ++i) {
            if (std::optional<T> made = read(list.at(i)))
                out.append(*made);
        }
        return out;
    }

}  // namespace

QVariantList contacts(const QList<CUserContactPtr>& contacts)
{
    return writeRows(contacts, [](const CUserContactPtr& c) -> std::optional<QVariantList> {
        if (!c)
            return std::nullopt;
        return QVariantList{bounded(c->getId()), bounded(c->getName()), bounded(c->getEmail()), bounded(c->getDivision()),
                            bounded(c->getDepartment())};
    });
}

QVariantList groups(const QList<CUserGroupPtr>& groups)
{
    return writeRows(groups, [](const CUserGroupPtr& g) -> std::optional<QVariantList> {
        if (!g)
            return std::nullopt;
        return QVariantList{bounded(g->getGroupId()), bounded(g->getGroupName()), qlonglong(g->getGroupMembersCount())};
    });
}

QVariantList binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders)
{
    return writeRows(binders, [](const PZGlobalSearchResultRules::NamedBinder& b) -> std::optional<QVariantList> {
        if (!b.board)
            return std::nullopt;
        return QVariantList{bounded(b.board->getBoardId()), bounded(b.name),
                            qlonglong(PZGlobalSearchResultRules::binderTime(b.board))};
    });
}

QVariantList binders(const QList<CUserBoardPtr>& boards)
{
    QList<PZGlobalSearchResultRules::NamedBinder> named;
    for (const CUserBoardPtr& board : boards) {
        if (board)
            named.append({board, CUserBoardExtension::displayName(board)});
    }
    return binders(named);
}

QVariantList feeds(const QList<CObjectFeedPtr>& feeds)
{
    return writeRows(feeds, [](const CObjectFeedPtr& f) -> std::optional<QVariantList> {
        if (!f)
            return std::nullopt;
        const CBoardCommentPtr comment = f->getBoardComment();
        const CBoardUserPtr actor = f->getActor();
        return QVariantList{bounded(f->getBoardId()), bounded(CObjectFeedConversation::actionActorFirstName(f)),
                            bounded(comment ? comment->getText() : QString()), qlonglong(f->getSequence()),
                            qlonglong(actor && actor->isUserOnline() ? 1 : 0)};
    });
}

QVariantList pages(const QList<CBoardPagePtr>& pages, const QList<std::optional<QString>>& indices)
{
    QVariantList rows;
    for (qsizetype i = 0; i < pages.size() && rows.size() < kMaxRows; ++i) {
        const CBoardPagePtr& p = pages.at(i);
        if (!p)
            continue;
        const std::optional<QString> index = indices.value(i);
        // An empty number stands for none.
        rows.append(QVariant(QVariantList{bounded(p->getBoardId()), bounded(p->getName()), bounded(p->getOriginalDocumentName()),
                                          bounded(index.value_or(QString())), qlonglong(p->getSequence()),
                                          qlonglong(p->getType())}));
    }
    return rows;
}

QVariantList todos(const QList<CBoardTodoPtr>& todos)
{
    return writeRows(todos, [](const CBoardTodoPtr& t) -> std::optional<QVariantList> {
        if (!t)
            return std::nullopt;
        return QVariantList{bounded(t->getBoardId()), bounded(t->getName()), qlonglong(t->getSequence())};
    });
}

QVariantList members(const QList<CBoardUserPtr>& members)
{
    return writeRows(members, [](const CBoardUserPtr& m) -> std::optional<QVariantList> {
        if (!m)
            return std::nullopt;
        return QVariantList{bounded(m->getId()), bounded(CBoardUserExtension::getDisplayName(m)), bounded(m->getEmail()),
                            qlonglong(m->isUserOnline() ? 1 : 0)};
    });
}

QList<CUserContactPtr> readContacts(const QVariant& rows)
{
    return readRows<CUserContactPtr>(rows, [](const QVariant& row) -> std::optional<CUserContactPtr> {
        const std::optional<QVariantList> f = fields(row, 5, 0);
        if (!f)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("email"), bounded(f->at(2).toString()));
        json.insert(QStringLiteral("division"), bounded(f->at(3).toString()));
        json.insert(QStringLiteral("department"), bounded(f->at(4).toString()));
        const CUserContactPtr contact = CUserContact::fromJson(json);
        return contact ? std::optional(contact) : std::nullopt;
    });
}

QList<CUserGroupPtr> readGroups(const QVariant& rows)
{
    return readRows<CUserGroupPtr>(rows, [](const QVariant& row) -> std::optional<CUserGroupPtr> {
        const std::optional<QVariantList> f = fields(row, 3, 1);
        if (!f)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("members_count"), std::clamp<qlonglong>(f->at(2).toLongLong(), 0, 1000000));
        const CUserGroupPtr group = CUserGroup::fromJson(json);
        return group ? std::optional(group) : std::nullopt;
    });
}

QList<PZGlobalSearchResultRules::NamedBinder> readBinders(const QVariant& rows)
{
    using Named = PZGlobalSearchResultRules::NamedBinder;
    return readRows<Named>(rows, [](const QVariant& row) -> std::optional<Named> {
        const std::optional<QVariantList> f = fields(row, 3, 1);
        if (!f)
            return std::nullopt;
        // Its shown name as its own, so the row reads as in the program.
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("updated_time"), qMax<qlonglong>(0, f->at(2).toLongLong()));
        const CUserBoardPtr board = CUserBoard::fromJson(json);
        if (!board)
            return std::nullopt;
        return Named{board, board->getBoardName()};
    });
}

PZGlobalSearchBinderMatches readBinderMatches(const QString& boardId, const QVariant& feedRows, const QVariant& pageRows,
                                              const QVariant& todoRows, const QVariant& memberRows)
{
    PZGlobalSearchBinderMatches matches;
    // Rows of another binder than the one asked about are not this one's.
    auto ofBinder = [&boardId](const std::optional<QVariantList>& f) { return f && f->at(0).toString() == boardId; };
    matches.feeds = readRows<CObjectFeedPtr>(feedRows, [&](const QVariant& row) -> std::optional<CObjectFeedPtr> {
        const std::optional<QVariantList> f = fields(row, 5, 2);
        if (!ofBinder(f))
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("sequence"), f->at(3).toLongLong());
        json.insert(QStringLiteral("actor_first_name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("board_comment"), QJsonObject{{QStringLiteral("text"), bounded(f->at(2).toString())}});
        json.insert(QStringLiteral("actor"), QJsonObject{{QStringLiteral("id"), QStringLiteral("actor")}, {QStringLiteral("online"), f->at(4).toLongLong() != 0}});
        const CObjectFeedPtr feed = CObjectFeed::fromJson(json, boardId);
        return feed ? std::optional(feed) : std::nullopt;
    });
    const QList<std::pair<CBoardPagePtr, QString>> pages
        = readRows<std::pair<CBoardPagePtr, QString>>(pageRows, [&](const QVariant& row) -> std::optional<std::pair<CBoardPagePtr, QString>> {
              const std::optional<QVariantList> f = fields(row, 6, 2);
              if (!ofBinder(f))
                  return std::nullopt;
              QJsonObject json;
              json.insert(QStringLiteral("sequence"), f->at(4).toLongLong());
              json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
              json.insert(QStringLiteral("original_name"), bounded(f->at(2).toString()));
              json.insert(QStringLiteral("type"), std::clamp<qlonglong>(f->at(5).toLongLong(), 0, 1000));
              const CBoardPagePtr page = CBoardPage::fromJson(json, boardId);
              if (!page)
                  return std::nullopt;
              return std::pair{page, bounded(f->at(3).toString())};
          });
    for (const auto& [page, index] : pages) {
        matches.pages.append(page);
        matches.pageIndices.append(index.isEmpty() ? std::nullopt : std::optional(index));
    }
    matches.todos = readRows<CBoardTodoPtr>(todoRows, [&](const QVariant& row) -> std::optional<CBoardTodoPtr> {
        const std::optional<QVariantList> f = fields(row, 3, 1);
        if (!ofBinder(f))
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("sequence"), f->at(2).toLongLong());
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        const CBoardTodoPtr todo = CBoardTodo::fromJson(json, boardId);
        return todo ? std::optional(todo) : std::nullopt;
    });
    matches.members = readRows<CBoardUserPtr>(memberRows, [&](const QVariant& row) -> std::optional<CBoardUserPtr> {
        const std::optional<QVariantList> f = fields(row, 4, 1);
        if (!f)
            return std::nullopt;
        QJsonObject json;
        json.insert(QStringLiteral("id"), bounded(f->at(0).toString()));
        json.insert(QStringLiteral("name"), bounded(f->at(1).toString()));
        json.insert(QStringLiteral("email"), bounded(f->at(2).toString()));
        json.insert(QStringLiteral("online"), f->at(3).toLongLong() != 0);
        const CBoardUserPtr member = CBoardUser::fromJson(json, boardId);
        return member ? std::optional(member) : std::nullopt;
    });
    return matches;
}

}  // namespace PZWebHostSearchRows
