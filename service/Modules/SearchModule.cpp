/*
 * Answers two searches for the signed-in user: binders by name, in pages, and text within one
 * binder. The first walks the names, notes only the ids that fall on the wanted page and loads
 * full rows for those alone. The second makes sure the binder is in the caller's list before it
 * reads the binder's feeds, pages and to-dos. Both leave the JSON form of the rows to BoardJson.
 */
#include "service/Modules/SearchModule.h"

#include "service/Core/ServiceCore.h"
#include "service/Core/BoardActions.h"
#include "service/Core/BoardJson.h"
#include "service/Modules/TextMatch.h"
#include "service/Stores/SearchStore.h"
#include "service/Wire/ClientSession.h"
#include "service/Core/OpCall.h"
#include "service/Wire/ServiceError.h"

#include <QJsonArray>

#include <algorithm>

namespace {
constexpr qsizetype kMaxName = 512;
constexpr int kMaxPageSize = 500;

QString user(const OpCall& call)
{
    return call.session()->userId();
}

// `folded` is the key as TextMatch folds it.
bool nameMatches(const QString& name, const QString& folded)
{
    // Plain ASCII folds to its lower case: no decomposition needed.
    const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // A key with characters beyond ASCII cannot occur in an ASCII name, so the short way rightly
    // finds nothing then.
    return ascii ? name.contains(folded, Qt::CaseInsensitive) : TextMatch::fold(name).contains(folded);
}

// The binder when it is in the caller's list; answers 404 otherwise.
std::optional<BoardRow> listedBoard(const OpCall& call, const QString& boardId)
{
    std::optional<BoardRow> row = call.core().boards().listedBoardOf(boardId, user(call));
    if (!row)
        call.fail(ServiceError::kNotFound);
    return row;
}

void search(const OpCall& call)
{
    const auto key = call.requireString("key", kMaxName);
    if (!key)
        return;
    const QJsonValue startValue = call.args().value(QLatin1String("start"));
    const QJsonValue sizeValue = call.args().value(QLatin1String("size"));
    // A missing start means 0, but one of the wrong type becomes -1 and is refused. A size has no
    // such default: missing or wrong, it becomes 0 and is refused as well.
    const qint64 start = startValue.isUndefined() ? 0 : startValue.toInteger(-1);
    const qint64 size = sizeValue.toInteger(0);
    if (start < 0 || size < 1 || size > kMaxPageSize)
        return call.fail(ServiceError::kInvalid);
    BoardActions& a = call.core().boards();
    // Folded once here, since the loop compares it with every listed binder.
    const QString folded = TextMatch::fold(*key);
    qint64 total = 0;
    QStringList pageIds;
    for (const SearchStore::Binder& binder : SearchStore(call.core().database()).listedBindersByActivity(user(call))) {
        if (!nameMatches(binder.name, folded))
            continue;
        // With start 20 and size 10, the matches counted 20 to 29 make the page. The loop runs on
        // past it because total covers all matches: with 25 of them the page holds 5 and total is
        // 25.
        if (total >= start && total < start + size)
            pageIds.append(binder.id);
        ++total;
    }
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray boards;
    for (const QString& id : std::as_const(pageIds)) {
        // An id whose row is not found is left out, so a page can be shorter than total suggests.
        if (const std::optional<BoardRow> row = a.boards().byId(id))
            boards.append(json.board(*row));
    }
    QJsonObject result;
    result.insert(QLatin1String("boards"), boards);
    result.insert(QLatin1String("total"), double(total));
    call.answer(result);
}

void searchIn(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto key = boardId ? call.requireString("key", kMaxName) : std::nullopt;
    if (!boardId || !key)
        return;
    // listedBoard has already answered the failure, so a plain return is enough.
    if (!listedBoard(call, *boardId))
        return;
    BoardActions& a = call.core().boards();
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray feeds;
    for (const FeedRow& f : a.feeds().list(*boardId)) {
        // A feed without a comment gives an empty text here, since each missing step of the chain
        // reads as empty.
        const QString text = f.detail.value(QLatin1String("comment")).toObject().value(QLatin1String("text")).toString();
        // Only feeds of type 102 can match; others are passed over whatever text they hold.
        if (f.type == 102 && TextMatch::contains(text, *key))
            feeds.append(json.feed(f));
    }
    QJsonArray pages;
    // One test covers both names, so a page that matches by both is listed once.
    for (const PageRow& p : a.pages().list(*boardId))
        if (TextMatch::contains(p.name, *key) || TextMatch::contains(p.originalName, *key))
            pages.append(BoardJson::page(p));
    QJsonArray todos;
    for (const TodoRow& t : a.todos().list(*boardId))
        if (TextMatch::contains(t.name, *key))
            todos.append(BoardJson::todo(t));
    QJsonObject result;
    result.insert(QLatin1String("feeds"), feeds);
    result.insert(QLatin1String("pages"), pages);
    result.insert(QLatin1String("todos"), todos);
    call.answer(result);
}

}  // namespace

void SearchModule::install(ServiceCore&, ServiceDispatcher& d, HttpRoutes&)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("board.search"), A::SignedIn, &search);
    d.add(QStringLiteral("board.searchIn"), A::SignedIn, &searchIn);
}
