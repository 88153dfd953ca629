#include "WebHost/PZWebHostSearchRows.h"

#include "Helpers/Categories/CUserBoardExtension.h"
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
    QVariantList rows;
    for (const CUserContactPtr& c : contacts) {
        if (rows.size() == kMaxRows)
            break;
        if (c)
            rows.append(QVariant(QVariantList{bounded(c->getId()), bounded(c->getName()), bounded(c->getEmail()),
                                              bounded(c->getDivision()), bounded(c->getDepartment())}));
    }
    return rows;
}

QVariantList groups(const QList<CUserGroupPtr>& groups)
{
    QVariantList rows;
    for (const CUserGroupPtr& g : groups) {
        if (rows.size() == kMaxRows)
            break;
        if (g)
            rows.append(QVariant(QVariantList{bounded(g->getGroupId()), bounded(g->getGroupName()),
                                              qlonglong(g->getGroupMembersCount())}));
    }
    return rows;
}

QVariantList binders(const QList<PZGlobalSearchResultRules::NamedBinder>& binders)
{
    QVariantList rows;
    for (const PZGlobalSearchResultRules::NamedBinder& b : binders) {
        if (rows.size() == kMaxRows)
            break;
        if (b.board)
            rows.append(QVariant(QVariantList{bounded(b.board->getBoardId()), bounded(b.name),
                                              qlonglong(PZGlobalSearchResultRules::binderTime(b.board))}));
    }
    return rows;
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

}  // namespace PZWebHostSearchRows
