#include "service/Modules/BoardModule.h"

#include "service/Modules/BoardActions.h"
#include "service/Modules/BoardJson.h"
#include "service/Wire/ClientSession.h"
#include "service/Wire/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Modules/TextMatch.h"

#include <QJsonArray>

#include <algorithm>

namespace {
constexpr qsizetype kMaxName = 512;
constexpr qsizetype kMaxComment = 64 * 1024;
constexpr int kMaxPageSize = 500;

QString user(const OpCall& call)
{
    return call.session()->userId();
}

void answerCode(const OpCall& call, int code)
{
    if (code == 0)
        call.answer();
    else
        call.fail(code);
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

void snapshot(const OpCall& call)
{
    call.answer(call.core().boards().snapshot(user(call)));
}

void create(const OpCall& call)
{
    const auto name = call.requireString("name", kMaxName);
    if (!name)
        return;
    BoardActions::NewBoard spec;
    spec.ownerId = user(call);
    spec.name = *name;
    const std::optional<BoardRow> row = call.core().boards().createBoard(spec);
    if (!row)
        return call.fail(ServiceError::kServiceError);
    QJsonObject result;
    result.insert(QLatin1String("board"), call.core().boards().boardJson(*row, user(call)));
    call.answer(result);
}

void boardOp(const OpCall& call, int (BoardActions::*action)(const QString&, const QString&))
{
    const auto boardId = call.requireString("board_id", 64);
    if (!boardId)
        return;
    answerCode(call, (call.core().boards().*action)(*boardId, user(call)));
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
    struct Hit {
        BoardRow row;
        qint64 time;
    };
    QList<Hit> hits;
    for (const QString& id : a.boards().listedBoardIdsOf(user(call))) {
        const std::optional<BoardRow> row = a.boards().byId(id);
        if (!row || !TextMatch::contains(row->name, *key))
            continue;
        const std::optional<FeedRow> last = a.feeds().last(id);
        hits.append({*row, last ? last->atMs : row->updatedMs});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& l, const Hit& r) { return l.time > r.time; });
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray boards;
    for (qint64 i = start; i < hits.size() && i < start + size; ++i)
        boards.append(json.board(hits.at(i).row));
    QJsonObject result;
    result.insert(QLatin1String("boards"), boards);
    result.insert(QLatin1String("total"), int(hits.size()));
    call.answer(result);
}

void load(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    if (!boardId)
        return;
    const std::optional<BoardRow> row = listedBoard(call, *boardId);
    if (!row)
        return;
    BoardActions& a = call.core().boards();
    BoardJson json(a, call.core().accounts(), user(call));
    QJsonArray pages;
    for (const PageRow& p : a.pages().list(*boardId))
        pages.append(BoardJson::page(p));
    QJsonArray todos;
    for (const TodoRow& t : a.todos().list(*boardId))
        todos.append(BoardJson::todo(t));
    QJsonObject result;
    result.insert(QLatin1String("board"), json.board(*row));
    result.insert(QLatin1String("pages"), pages);
    result.insert(QLatin1String("todos"), todos);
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

void comment(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto text = boardId ? call.requireString("text", kMaxComment) : std::nullopt;
    const auto uuid = text ? call.optionalString("uuid", 64) : std::nullopt;
    if (!boardId || !text || !uuid)
        return;
    const QJsonValue offline = call.args().value(QLatin1String("offline"));
    const qint64 mediaLength = call.args().value(QLatin1String("media_length")).toInteger(0);
    if ((!offline.isUndefined() && !offline.isBool()) || mediaLength < 0)
        return call.fail(ServiceError::kInvalid);
    const BoardActions::CommentResult r = call.core().boards().comment(*boardId, user(call), *text, *uuid, offline.toBool(), mediaLength);
    if (r.code != 0)
        return call.fail(r.code);
    QJsonObject result;
    result.insert(QLatin1String("feed_sequence"), double(r.feedSequence));
    result.insert(QLatin1String("duplicate"), r.duplicate);
    call.answer(result);
}

void roster(const OpCall& call)
{
    const auto key = call.requireString("session_key", 64);
    if (!key)
        return;
    BoardActions& a = call.core().boards();
    const std::optional<BoardRow> row = a.boards().bySessionKey(*key);
    if (!row || row->deleted || !a.boards().member(row->id, user(call)))
        return call.fail(ServiceError::kNotFound);
    QJsonArray entries;
    for (const RosterRow& r : a.roster().present(row->id))
        entries.append(a.rosterJson(r));
    QJsonObject result;
    result.insert(QLatin1String("board_id"), row->id);
    result.insert(QLatin1String("ended"), row->meetEnded);
    result.insert(QLatin1String("entered"), a.roster().everEntered(row->id, user(call)));
    result.insert(QLatin1String("roster"), entries);
    call.answer(result);
}
}

void BoardModule::install(ServiceCore&, ServiceDispatcher& d)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("board.snapshot"), A::SignedIn, &snapshot);
    d.add(QStringLiteral("board.create"), A::SignedIn, &create);
    d.add(QStringLiteral("board.accept"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::accept); });
    d.add(QStringLiteral("board.decline"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::decline); });
    d.add(QStringLiteral("board.markRead"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::markRead); });
    d.add(QStringLiteral("board.accessed"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::recordAccess); });
    d.add(QStringLiteral("board.search"), A::SignedIn, &search);
    d.add(QStringLiteral("board.load"), A::SignedIn, &load);
    d.add(QStringLiteral("board.searchIn"), A::SignedIn, &searchIn);
    d.add(QStringLiteral("comment.create"), A::SignedIn, &comment);
    d.add(QStringLiteral("meet.roster"), A::SignedIn, &roster);
}
