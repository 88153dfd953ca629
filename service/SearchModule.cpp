#include "service/SearchModule.h"

#include "service/BoardActions.h"
#include "service/BoardJson.h"
#include "service/ClientSession.h"
#include "service/OpCall.h"
#include "service/SearchStore.h"
#include "service/ServiceCore.h"
#include "service/ServiceError.h"
#include "service/TextMatch.h"

#include <QJsonArray>

namespace {
constexpr qsizetype kMaxName = 512;
constexpr int kMaxPageSize = 500;

QString user(const OpCall& call)
{
    return call.session()->userId();
}

// The binder when it is in the caller's list; answers 404 otherwise.
std::optional<BoardRow> listedBoard(const OpCall& call, const QString& boardId)
{
    BoardActions& a = call.core().boards();
    std::optional<BoardRow> row = a.boards().byId(boardId);
    if (!row || !row->listed() || !a.boards().member(boardId, user(call))) {
        call.fail(ServiceError::kNotFound);
        return std::nullopt;
    }
    return row;
}

void search(const OpCall& call)
{
    const auto key = call.requireString("key", kMaxName);
    if (!key)
        return;
    const QJsonValue startValue = call.args().value(QLatin1String("start"));
    const QJsonValue sizeValue = call.args().value(QLatin1String("size"));
    const qint64 start = startValue.isUndefined() ? 0 : startValue.toInteger(-1);
    const qint64 size = sizeValue.toInteger(0);
    if (start < 0 || size < 1 || size > kMaxPageSize)
        return call.fail(ServiceError::kInvalid);
    BoardActions& a = call.core().boards();
    const SearchStore::BinderPage page = SearchStore(call.core().database()).bindersByName(user(call), *key, start, size);
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray boards;
    for (const SearchStore::BinderHit& hit : page.hits) {
        if (const std::optional<BoardRow> row = a.boards().byId(hit.id))
            boards.append(json.board(*row));
    }
    QJsonObject result;
    result.insert(QLatin1String("boards"), boards);
    result.insert(QLatin1String("total"), double(page.total));
    call.answer(result);
}

void searchIn(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto key = boardId ? call.requireString("key", kMaxName) : std::nullopt;
    if (!boardId || !key)
        return;
    if (!listedBoard(call, *boardId))
        return;
    BoardActions& a = call.core().boards();
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray feeds;
    for (const FeedRow& f : a.feeds().list(*boardId)) {
        const QString text = f.detail.value(QLatin1String("comment")).toObject().value(QLatin1String("text")).toString();
        if (f.type == 102 && TextMatch::contains(text, *key))
            feeds.append(json.feed(f));
    }
    QJsonArray pages;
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

void SearchModule::install(ServiceCore&, ServiceDispatcher& d)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("board.search"), A::SignedIn, &search);
    d.add(QStringLiteral("board.searchIn"), A::SignedIn, &searchIn);
}
