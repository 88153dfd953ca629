/*
 * Serves a signed-in user's board calls: the list, creating, loading, commenting, a few one-step
 * actions and the roster. A handler checks its arguments, passes the work with the caller's user
 * id to the BoardActions object of the service core, and turns the result into one answer or
 * failure. The handlers keep no state between calls. Helpers such as listedBoard() fail the call
 * themselves, so a handler that gets nothing back must return without answering again.
 */
#include "service/Modules/BoardModule.h"

#include "service/Core/BoardActions.h"
#include "service/Core/BoardJson.h"
#include "service/Wire/ClientSession.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"

#include <QJsonArray>

namespace {
constexpr qsizetype kMaxName = 512;
constexpr qsizetype kMaxComment = 64 * 1024;
constexpr int kMaxPageSize = 1000;
// A page stops after about this much text: far under any client's bound,
// even for binders with long member lists.
constexpr qsizetype kPageBudget = 512 * 1024;
// The whole list in one answer stops here: the most a client takes in one
// message, and never the whole of a very long list held in memory at once.
constexpr qsizetype kWholeBudget = 4 * 1024 * 1024;
// Works together with kWholeBudget, whichever is met first: 4 MiB over 10000 boards is about 419
// bytes each, so with larger entries the size limit comes first.
constexpr int kWholeMaxBoards = 10000;

// Needs a session on the call, which is why the handlers here are registered for signed-in access.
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
    std::optional<BoardRow> row = call.core().boards().listedBoardOf(boardId, user(call));
    if (!row)
        call.fail(ServiceError::kNotFound);
    return row;
}

void snapshot(const OpCall& call)
{
    const QJsonValue size = call.args().value(QLatin1String("size"));
    // Without a page size: the whole list in one answer, while it fits in one.
    if (size.isUndefined()) {
        QString next;
        // A non-empty `next` means the list was cut at one of the limits. The call then fails, so
        // that a client does not take a part for the whole.
        const QByteArray whole = call.core().boards().snapshotPage(user(call), QString(), kWholeMaxBoards, kWholeBudget, &next);
        if (!next.isEmpty())
            return call.fail(ServiceError::kTooLarge, QStringLiteral("The list is too long for one answer; ask for it in pages."));
        return call.answerText(whole);
    }
    const auto after = call.optionalString("after", 64);
    if (!after)
        return;
    // A size that is not a whole number, such as 2.5 or a string, reads as 0 and is refused by the
    // lower bound.
    const qint64 n = size.toInteger(0);
    if (!size.isDouble() || n < 1 || n > kMaxPageSize)
        return call.fail(ServiceError::kInvalid);
    // Ends at `size` boards or at the text budget, so a page with fewer boards than asked for need
    // not be the last one.
    call.answerText(call.core().boards().snapshotPage(user(call), *after, int(n), kPageBudget));
}

void create(const OpCall& call)
{
    const auto name = call.requireString("name", kMaxName);
    if (!name)
        return;
    // A NUL ends the name for many readers: it would show as nothing, or as less.
    if (name->contains(QChar(0)))
        return call.fail(ServiceError::kInvalid);
    BoardActions::NewBoard spec;
    spec.ownerId = user(call);
    spec.name = *name;
    const std::optional<BoardRow> row = call.core().boards().createBoard(spec);
    if (!row)
        return call.fail(ServiceError::kServiceError);
    QJsonObject result;
    // Built for the caller's user id, as the board's JSON depends on who is looking.
    result.insert(QLatin1String("board"), call.core().boards().boardJson(*row, user(call)));
    call.answer(result);
}

// Shared by the operations that need just a board id and the caller. The action must return 0 for
// success or a failure code, which goes to the client unchanged.
void boardOp(const OpCall& call, int (BoardActions::*action)(const QString&, const QString&))
{
    const auto boardId = call.requireString("board_id", 64);
    if (!boardId)
        return;
    answerCode(call, (call.core().boards().*action)(*boardId, user(call)));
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

void comment(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto text = boardId ? call.requireString("text", kMaxComment) : std::nullopt;
    const auto uuid = text ? call.optionalString("uuid", 64) : std::nullopt;
    if (!boardId || !text || !uuid)
        return;
    // An absent `offline` counts as false, but null or another type is refused. A media_length
    // that is absent or not a whole number reads as 0, while -1 is refused.
    const QJsonValue offline = call.args().value(QLatin1String("offline"));
    const qint64 mediaLength = call.args().value(QLatin1String("media_length")).toInteger(0);
    if ((!offline.isUndefined() && !offline.isBool()) || mediaLength < 0)
        return call.fail(ServiceError::kInvalid);
    const BoardActions::CommentResult r = call.core().boards().comment(*boardId, user(call), *text, *uuid, offline.toBool(), mediaLength);
    if (r.code != 0)
        return call.fail(r.code);
    QJsonObject result;
    result.insert(QLatin1String("feed_sequence"), double(r.feedSequence));
    // A duplicate is reported as a success with this flag set, not as a failure.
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
    // An unknown key, a deleted board and a caller who is no member get the same answer, so an
    // outsider cannot tell whether the key exists.
    if (!row || row->deleted || !a.boards().member(row->id, user(call)))
        return call.fail(ServiceError::kNotFound);
    QJsonArray entries;
    for (const RosterRow& r : a.roster().present(row->id))
        entries.append(a.rosterJson(r));
    QJsonObject result;
    result.insert(QLatin1String("board_id"), row->id);
    // An ended meeting is still answered, with this flag set. `entered` looks at the past as well,
    // so it can be true for a caller missing from the roster of those present.
    result.insert(QLatin1String("ended"), row->meetEnded);
    result.insert(QLatin1String("entered"), a.roster().everEntered(row->id, user(call)));
    result.insert(QLatin1String("roster"), entries);
    call.answer(result);
}
}

// Needs neither the core nor the routes, because the handlers reach the core through the call. The
// lambdas fix which action boardOp() runs, since a handler receives nothing but the call.
void BoardModule::install(ServiceCore&, ServiceDispatcher& d, HttpRoutes&)
{
    using A = ServiceDispatcher::Access;
    d.add(QStringLiteral("board.snapshot"), A::SignedIn, &snapshot);
    d.add(QStringLiteral("board.create"), A::SignedIn, &create);
    d.add(QStringLiteral("board.accept"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::accept); });
    d.add(QStringLiteral("board.decline"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::decline); });
    d.add(QStringLiteral("board.markRead"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::markRead); });
    d.add(QStringLiteral("board.accessed"), A::SignedIn, [](const OpCall& c) { boardOp(c, &BoardActions::recordAccess); });
    d.add(QStringLiteral("board.load"), A::SignedIn, &load);
    d.add(QStringLiteral("comment.create"), A::SignedIn, &comment);
    d.add(QStringLiteral("meet.roster"), A::SignedIn, &roster);
}
