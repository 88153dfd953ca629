/*
 * Keeps the fixed table of push codes and answers lookups in it. The rows are built once, on first
 * use, and a hash from code to row position is built from them on the first lookup. rowForCode()
 * goes through the hash and back into the list, while textKeyForCode() works on the spelling alone
 * and does not consult the table.
 */
#include "Push/PZPushMessageCodeTable.h"

#include <QHash>

namespace {

using B = PZPushButtonKind;
using H = PZPushHandlerKind;

// The length of `shown` becomes the count, and slots it does not fill stay 0: {1, 2} gives count 2
// and slots {1, 2, 0}. There are three slots, so a row can list at most three indexes.
PZPushMessageCodeRow row(const char* code, int minimum, std::initializer_list<int> shown, B button, H click)
{
    PZPushMessageCodeRow r{code, minimum, int(shown.size()), {0, 0, 0}, button, click};
    int i = 0;
    for (int index : shown)
        r.textArguments[size_t(i++)] = index;
    return r;
}

const QList<PZPushMessageCodeRow>& table()
{
    // Each index listed must be below the row's minimum, because the notification builder checks
    // only the minimum before it reads the arguments: TASA needs 4 and shows 0, 2 and 3.
    static const QList<PZPushMessageCodeRow> rows{
        row("MIA", 1, {0}, B::JoinButton, H::JoinMeetOnClick),
        row("MVA", 3, {0, 1, 2}, B::None, H::ShowMeetInvitationAlert),
        row("MCA", 3, {1, 2}, B::None, H::None),
        row("MUA", 3, {1, 2}, B::None, H::None),
        row("MAA", 3, {0, 1, 2}, B::None, H::None),
        row("BIA", 2, {0, 1}, B::None, H::ShowBinderInvitationAlert),
        row("CIA", 1, {0}, B::None, H::None),
        row("TIA", 1, {0}, B::None, H::None),
        row("BDA", 2, {0, 1}, B::None, H::None),
        row("BEA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("CDA", 1, {0}, B::None, H::None),
        row("TCRA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TUPA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TASA", 4, {0, 2, 3}, B::None, H::OpenTodoBoardOnClick),
        row("TDDA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TCPA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TCMA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TATA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TRMA", 3, {1}, B::None, H::OpenTodoBoardOnClick),
        row("TRPA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("TDAA", 3, {1}, B::None, H::OpenTodoBoardOnClick),
        row("TDLA", 3, {0, 2}, B::None, H::OpenTodoBoardOnClick),
        row("BJA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BLA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("CLA", 1, {0}, B::None, H::None),
        row("CJA", 1, {0}, B::None, H::None),
        row("BCA", 2, {0, 1}, B::ReplyField, H::OpenConversationOnClick),
        row("BAA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BFA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BFDA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BPA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BVA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BMA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("BNA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("PA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("PDA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("PCA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
        row("PAA", 2, {0, 1}, B::None, H::OpenConversationOnClick),
    };
    return rows;
}

const QHash<QString, int>& indexByCode()
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> map;
        const auto& rows = table();
        // The position is stored, not the row, so the list stays the only copy. Codes must be
        // unique: insert() would let a later row replace an earlier one.
        for (int i = 0; i < rows.size(); ++i)
            map.insert(QString::fromLatin1(rows.at(i).code), i);
        return map;
    }();
    return index;
}

}  // namespace

QList<int> PZPushMessageCodeRow::textArgumentIndexes() const
{
    QList<int> indexes;
    // Stops at the count, since an unused slot holds 0, which is also a valid index.
    for (int i = 0; i < textArgumentCount; ++i)
        indexes.append(textArguments[size_t(i)]);
    return indexes;
}

const PZPushMessageCodeRow* PZPushMessageCodeTable::rowForCode(const QString& code)
{
    const auto it = indexByCode().constFind(code);
    // The pointer leads into the static list, so the caller does not own it and must not delete
    // it.
    return it == indexByCode().cend() ? nullptr : &table().at(*it);
}

const QList<PZPushMessageCodeRow>& PZPushMessageCodeTable::rows()
{
    return table();
}

QString PZPushMessageCodeTable::textKeyForCode(const QString& code)
{
    // "BCA" gives "BCM" and "MAA" gives "MAM", as only the last letter changes; a code with
    // another ending, or an empty one, comes back unchanged.
    if (!code.endsWith(QLatin1Char('A')))
        return code;
    return code.left(code.size() - 1) + QLatin1Char('M');
}
