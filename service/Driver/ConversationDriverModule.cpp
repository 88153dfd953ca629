/*
 * Registers the driver operations on boards, meets, contacts, pushes and records, and carries them
 * out mostly through BoardActions. A handler reads its arguments one after another, each read
 * depending on the one before, and returns without a reply of its own as soon as a reader gives
 * nothing. With the arguments in hand it makes its call on the core, then turns the outcome into
 * one answer or one failure code. No state is kept here: the core is reached through the call
 * itself.
 */
#include "service/Driver/ConversationDriverModule.h"

#include "service/Stores/AccountStore.h"
#include "service/Driver/DriverArgs.h"
#include "service/Core/BoardActions.h"
#include <QDateTime>
#include "service/Core/BoardJson.h"
#include "service/Core/OpCall.h"
#include "service/Core/ServiceCore.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/WireMessage.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
using A = ServiceDispatcher::Access;

using DriverArgs::userArg;
using DriverArgs::userList;

// Accepts a number or its text form, since a large integer may arrive as a string. The fallback
// covers a missing key, another type and a fraction such as 2.5; a string that is no number gives
// 0 instead, whatever the fallback.
qint64 number(const OpCall& call, const char* key, qint64 fallback = 0)
{
    const QJsonValue v = call.args().value(QLatin1String(key));
    if (v.isString())
        return v.toString().toLongLong();
    return v.toInteger(fallback);
}

// For actions that report only a code: 0 means success and gives an empty answer, anything else is
// passed on as the failure.
void answerCode(const OpCall& call, int code)
{
    if (code == 0)
        call.answer();
    else
        call.fail(code);
}

// The common reply for operations that create or start a board. The sequence goes out as a double,
// which is exact for integers up to 2^53.
QJsonObject boardResult(const BoardRow& row)
{
    QJsonObject result;
    result.insert(QLatin1String("board_id"), row.id);
    result.insert(QLatin1String("sequence"), double(row.sequence));
    result.insert(QLatin1String("session_key"), row.sessionKey);
    return result;
}

void createBoard(const OpCall& call)
{
    // The conditional keeps the second reader from running after the first has failed, so one bad
    // request cannot draw two replies. The other handlers chain their readers the same way.
    const auto owner = userArg(call, "user_id");
    const auto name = owner ? call.optionalString("name", 512) : std::nullopt;
    if (!owner || !name)
        return;
    BoardActions::NewBoard spec;
    spec.ownerId = *owner;
    spec.name = *name;
    // Anything but a JSON true, including the text "true" or a missing key, makes the board not
    // private.
    spec.isPrivate = call.args().value(QLatin1String("is_private")).toBool();
    spec.memberIds = userList(call, "member_ids");
    spec.invitedIds = userList(call, "invited_ids");
    const std::optional<BoardRow> row = call.core().boards().createBoard(spec);
    if (!row)
        return call.fail(ServiceError::kServiceError);
    call.answer(boardResult(*row));
}

// Makes many boards for one owner in a single call, for trying the application with a large list.
// Both numbers are checked before anything is created.
void seedBoards(const OpCall& call)
{
    const auto owner = userArg(call, "user_id");
    const auto prefix = owner ? call.optionalString("name", 256) : std::nullopt;
    if (!prefix)
        return;
    // A missing count reads as 0 and is refused, so the caller has to state one. The bounds also
    // make the later casts to int lossless.
    const qint64 count = number(call, "count");
    if (count < 1 || count > 1000000)
        return call.fail(ServiceError::kInvalid);
    const qint64 unread = number(call, "unread");
    if (unread < 0 || unread > 1000)
        return call.fail(ServiceError::kInvalid);
    // An empty name falls back to "Binder" as the prefix handed to seedBoards.
    const int made = call.core().boards().seedBoards(*owner, prefix->isEmpty() ? QStringLiteral("Binder") : *prefix, int(count),
                                                     int(unread));
    // Fewer boards than asked for counts as a failure, even when some were made; the reply then
    // doesn't say how many.
    if (made != count)
        return call.fail(ServiceError::kServiceError);
    QJsonObject result;
    result.insert(QLatin1String("created"), made);
    call.answer(result);
}

// Posts a comment as the given user. The text must be present, and a refusal by BoardActions is
// passed on with its own code.
void comment(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    const auto text = actor ? call.requireString("text", 64 * 1024) : std::nullopt;
    if (!text)
        return;
    const BoardActions::CommentResult r = call.core().boards().comment(*boardId, *actor, *text);
    if (r.code != 0)
        return call.fail(r.code);
    QJsonObject result;
    result.insert(QLatin1String("feed_sequence"), double(r.feedSequence));
    call.answer(result);
}

// Shared by the operations where one user acts on another in a board. It reads the three ids and
// hands them over in the order board, actor, target; all three are strings, so a swapped pair
// would still compile. The action runs before this returns, which is why the lambdas passed in may
// capture the call by reference.
void memberOp(const OpCall& call, const std::function<int(const QString&, const QString&, const QString&)>& action)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    const auto target = actor ? userArg(call, "member_id") : std::nullopt;
    if (!target)
        return;
    answerCode(call, action(*boardId, *actor, *target));
}

// Has two modes: a non-empty board_id starts a meet that was scheduled earlier, otherwise a new
// one is created and started from user_id, name and member_ids.
void startMeet(const OpCall& call)
{
    BoardActions& a = call.core().boards();
    const auto scheduled = call.optionalString("board_id", 64);
    if (!scheduled)
        return;
    // In this mode the host, name and members are not read at all, so sending them along has no
    // effect.
    if (!scheduled->isEmpty()) {
        const int code = a.startScheduledMeet(*scheduled);
        if (code != 0)
            return call.fail(code);
        // The row is fetched after the start, so the reply describes the board as the start left
        // it.
        return call.answer(boardResult(*a.boards().byId(*scheduled)));
    }
    const auto host = userArg(call, "user_id");
    const auto name = host ? call.optionalString("name", 512) : std::nullopt;
    if (!name)
        return;
    const std::optional<BoardRow> row = a.startMeet(*host, *name, userList(call, "member_ids"));
    if (!row)
        return call.fail(ServiceError::kServiceError);
    call.answer(boardResult(*row));
}

// Creates a meet for a later time, given in milliseconds. No row from BoardActions is reported as
// invalid input here, not as a service error as in startMeet.
void scheduleMeet(const OpCall& call)
{
    const auto host = userArg(call, "user_id");
    const auto name = host ? call.optionalString("name", 512) : std::nullopt;
    if (!name)
        return;
    const qint64 start = number(call, "start_ms");
    // Without end_ms the meet lasts one hour: a start of 1000 gives an end of 3601000.
    const qint64 end = number(call, "end_ms", start + 3600 * 1000);
    const std::optional<BoardRow> row = call.core().boards().scheduleMeet(*host, *name, userList(call, "invitee_ids"), start, end);
    if (!row)
        return call.fail(ServiceError::kInvalid);
    call.answer(boardResult(*row));
}

// Adds a page record with its names, sizes and group; no file content is read here. Left-out
// numbers become 0, apart from the two with defaults of their own.
void addPage(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    const auto name = actor ? call.optionalString("name", 512) : std::nullopt;
    const auto original = name ? call.optionalString("original_name", 512) : std::nullopt;
    const auto comment = original ? call.optionalString("comment", 4096) : std::nullopt;
    if (!comment)
        return;
    PageRow page;
    page.boardId = *boardId;
    page.addedBy = *actor;
    page.name = *name;
    page.originalName = *original;
    page.comment = *comment;
    // 10 is the page type when none is given.
    page.type = int(number(call, "type", 10));
    page.isGroup = call.args().value(QLatin1String("is_group")).toBool();
    page.groupSequence = number(call, "group_sequence");
    page.width = number(call, "width");
    page.height = number(call, "height");
    page.mediaLength = number(call, "media_length");
    page.size = number(call, "size");
    // feed_type, 200 by default, is passed beside the page rather than stored in it. The returned
    // sequence is what later calls use to refer to this page, and 0 means that nothing was added.
    const qint64 sequence = call.core().boards().addPage(page, int(number(call, "feed_type", 200)));
    if (sequence == 0)
        return call.fail(ServiceError::kNotFound);
    QJsonObject result;
    result.insert(QLatin1String("sequence"), double(sequence));
    call.answer(result);
}

void addTodo(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    const auto name = actor ? call.requireString("name", 512) : std::nullopt;
    if (!name)
        return;
    const qint64 sequence = call.core().boards().addTodo(*boardId, *actor, *name);
    if (sequence == 0)
        return call.fail(ServiceError::kNotFound);
    QJsonObject result;
    result.insert(QLatin1String("sequence"), double(sequence));
    call.answer(result);
}

void todoEvent(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    if (!actor)
        return;
    const QStringList assignee = userList(call, "assignee_id");
    answerCode(call, call.core().boards().todoEvent(*boardId, *actor, number(call, "todo_sequence"), int(number(call, "type")), assignee.value(0)));
}

// Posts a feed entry of a freely chosen type, building its detail object from whichever arguments
// are present. For type 260 with page_sequences [3,4] and text "hi", the detail holds pages [3,4],
// original_page 3 and a page_comment with that text and has_media false.
void addFeed(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    if (!actor)
        return;
    // A missing type reads as 0 and is refused along with negative ones; other values are not
    // checked here.
    const int type = int(number(call, "type"));
    if (type <= 0)
        return call.fail(ServiceError::kInvalid);
    QJsonObject d;
    // Absent parts are left out of the detail rather than stored empty.
    const QStringList effected = userList(call, "effected_ids");
    if (!effected.isEmpty())
        d.insert(QLatin1String("effected"), QJsonArray::fromStringList(effected));
    for (const char* key : {"board_name", "file_name", "folder_name"})
        if (call.args().value(QLatin1String(key)).isString())
            d.insert(QLatin1String(key), call.args().value(QLatin1String(key)).toString());
    const QJsonValue pages = call.args().value(QLatin1String("page_sequences"));
    if (pages.isArray()) {
        d.insert(QLatin1String("pages"), pages);
        // The first page listed doubles as the original page. An empty array keeps "pages" but
        // sets no original.
        if (!pages.toArray().isEmpty())
            d.insert(QLatin1String("original_page"), pages.toArray().first());
    }
    if (const qint64 todo = number(call, "todo_sequence"))
        d.insert(QLatin1String("todo"), todo);
    if (call.args().value(QLatin1String("text")).isString()) {
        QJsonObject comment;
        comment.insert(QLatin1String("text"), call.args().value(QLatin1String("text")).toString());
        comment.insert(QLatin1String("has_media"), call.args().value(QLatin1String("has_media")).toBool());
        // The same comment object goes under a different key for type 260, which concerns a page.
        // has_media counts only when a text was given.
        d.insert(type == 260 ? QLatin1String("page_comment") : QLatin1String("comment"), comment);
    }
    const std::optional<FeedRow> feed = call.core().boards().postFeed(*boardId, *actor, type, d);
    if (!feed)
        return call.fail(ServiceError::kNotFound);
    QJsonObject result;
    result.insert(QLatin1String("sequence"), double(feed->sequence));
    call.answer(result);
}

// The name is optional to the reader, so an empty one is not refused here but reaches rename().
void renameBoard(const OpCall& call)
{
    const auto boardId = call.requireString("board_id", 64);
    const auto actor = boardId ? userArg(call, "user_id") : std::nullopt;
    const auto name = actor ? call.optionalString("name", 512) : std::nullopt;
    if (!name)
        return;
    answerCode(call, call.core().boards().rename(*boardId, *actor, *name));
}

// The meet a roster operation names, by `session_key` or `board_id`; answers
// 400/404 and gives nothing when unusable.
std::optional<BoardRow> meetArg(const OpCall& call)
{
    // Both keys are optional to the readers, so the rule that at least one must be given is
    // enforced by hand below.
    const auto key = call.optionalString("session_key", 64);
    const auto boardId = key ? call.optionalString("board_id", 64) : std::nullopt;
    if (!boardId)
        return std::nullopt;
    if (key->isEmpty() && boardId->isEmpty()) {
        call.fail(ServiceError::kInvalid);
        return std::nullopt;
    }
    BoardStore& boards = call.core().boards().boards();
    const std::optional<BoardRow> row = key->isEmpty() ? boards.byId(*boardId) : boards.bySessionKey(*key);
    // When both are given, the row is found by key and must also have that board id, so a
    // mismatched pair is refused instead of one of them being silently preferred. An ordinary
    // board or a deleted meet is refused too, but a meet that has ended passes: meetRoster reports
    // that state.
    if (!row || !row->isMeet || row->deleted || (!key->isEmpty() && !boardId->isEmpty() && row->id != *boardId)) {
        call.fail(ServiceError::kNotFound);
        return std::nullopt;
    }
    return row;
}

// The device a roster entry is from; "other" when not given.
std::optional<QString> deviceArg(const OpCall& call, const QString& fallback)
{
    const auto device = call.optionalString("device", 64);
    if (!device)
        return std::nullopt;
    // The fallback is the caller's: joinMeet passes "other" so that an entry has a device, while
    // leaveMeet passes an empty string, meaning that none was named.
    return device->isEmpty() ? fallback : *device;
}

// Puts a user on the roster of a meet from one device. It serves both driver.joinMeet and
// driver.rosterEnter.
void joinMeet(const OpCall& call)
{
    const auto meet = meetArg(call);
    const auto who = meet ? userArg(call, "user_id") : std::nullopt;
    const auto device = who ? deviceArg(call, QStringLiteral("other")) : std::nullopt;
    if (!device)
        return;
    const BoardActions::RosterEntry entry = call.core().boards().rosterEnter(meet->sessionKey, *who, *device);
    if (entry.code != 0)
        return call.fail(entry.code);
    QJsonObject result;
    result.insert(QLatin1String("roster_id"), entry.row.rosterId);
    result.insert(QLatin1String("board_id"), meet->id);
    result.insert(QLatin1String("session_key"), meet->sessionKey);
    // Passes on the flag from rosterEnter; an entry with this flag set is still a success as long
    // as its code is 0.
    result.insert(QLatin1String("already"), entry.already);
    call.answer(result);
}

// Takes a user off the roster by user and device. One user may have several entries, so the reply
// lists those that left; an empty list means nobody matched and is reported as not found.
// driver.rosterLeave removes by roster_id instead.
void leaveMeet(const OpCall& call)
{
    const auto meet = meetArg(call);
    const auto who = meet ? userArg(call, "user_id") : std::nullopt;
    const auto device = who ? deviceArg(call, QString()) : std::nullopt;
    if (!device)
        return;
    const QStringList left = call.core().boards().rosterLeaveUser(meet->sessionKey, *who, *device);
    if (left.isEmpty())
        return call.fail(ServiceError::kNotFound);
    QJsonObject result;
    result.insert(QLatin1String("left"), QJsonArray::fromStringList(left));
    call.answer(result);
}

// Reads the roster without changing it. The started and ended flags come from the row meetArg
// fetched, the entries from those now present.
void meetRoster(const OpCall& call)
{
    const auto meet = meetArg(call);
    if (!meet)
        return;
    BoardActions& a = call.core().boards();
    QJsonArray entries;
    for (const RosterRow& r : a.roster().present(meet->id))
        entries.append(a.rosterJson(r));
    QJsonObject result;
    result.insert(QLatin1String("board_id"), meet->id);
    result.insert(QLatin1String("session_key"), meet->sessionKey);
    result.insert(QLatin1String("started"), meet->meetStarted);
    result.insert(QLatin1String("ended"), meet->meetEnded);
    result.insert(QLatin1String("roster"), entries);
    call.answer(result);
}

// Creates a contact or changes an existing one. Only the fields named in the call are changed, so
// a caller can correct an email without sending the rest.
void putContact(const OpCall& call)
{
    const auto owner = userArg(call, "user_id");
    const auto id = owner ? call.optionalString("id", 64) : std::nullopt;
    if (!id)
        return;
    ContactRow c;
    // Without an id, one is made from the current time in milliseconds, in base 36 after a "C": a
    // time of 1295 would give "Czz".
    c.id = id->isEmpty() ? QStringLiteral("C") + QString::number(QDateTime::currentMSecsSinceEpoch(), 36) : *id;
    // Starting from the stored row is what preserves the fields the call leaves out.
    if (const std::optional<ContactRow> old = call.core().boards().contacts().contact(*owner, c.id))
        c = *old;
    // A field that cannot be read ends the handler before putContact, so a half-applied change is
    // never stored.
    for (auto [key, field] : {std::pair{"name", &c.name}, {"email", &c.email}, {"division", &c.division}, {"department", &c.department}}) {
        const auto v = call.optionalString(key, 512);
        if (!v)
            return;
        // Tests for the key itself because an absent field and an empty one may both read as an
        // empty string: a given empty value clears the field, an absent one leaves it alone.
        if (call.args().contains(QLatin1String(key)))
            *field = *v;
    }
    if (!call.core().boards().putContact(*owner, c))
        return call.fail(ServiceError::kServiceError);
    QJsonObject result;
    result.insert(QLatin1String("id"), c.id);
    call.answer(result);
}

// Pushes a payload to a user. An object is sent as compact JSON, a string unchanged; an array, a
// number, null or no payload is refused as invalid.
void sendPush(const OpCall& call)
{
    const auto who = userArg(call, "user_id");
    if (!who)
        return;
    const QJsonValue payload = call.args().value(QLatin1String("payload"));
    QByteArray text;
    if (payload.isObject()) {
        text = QJsonDocument(payload.toObject()).toJson(QJsonDocument::Compact);
    } else if (payload.isString()) {
        // Exactly as given: may be anything, valid JSON or not.
        text = payload.toString().toUtf8();
    } else {
        return call.fail(ServiceError::kInvalid);
    }
    QJsonObject result;
    // The result of pushToUser is returned as it is, so the caller can check it.
    result.insert(QLatin1String("sent"), call.core().pushToUser(*who, text));
    call.answer(result);
}

// Shared by the operations that return one user's records of a given kind. driver.records takes
// the kind from the call, the others fix it.
void readBack(const OpCall& call, const QString& kind)
{
    const auto who = userArg(call, "user_id");
    if (!who)
        return;
    QJsonObject result;
    result.insert(QLatin1String("records"), call.core().boards().records().list(*who, kind));
    call.answer(result);
}

// Lists a user's boards as BoardJson builds them for that user, so the same board may be asked for
// under different users. An id whose row can't be found is left out of the list.
void boardsOf(const OpCall& call)
{
    const auto who = userArg(call, "user_id");
    if (!who)
        return;
    BoardActions& a = call.core().boards();
    BoardJson json(a, call.core().accounts(), *who);
    QJsonArray boards;
    for (const QString& id : a.boards().listedBoardIdsOf(*who))
        if (const std::optional<BoardRow> row = a.boards().byId(id))
            boards.append(json.board(*row));
    QJsonObject result;
    result.insert(QLatin1String("boards"), boards);
    call.answer(result);
}
}

// Binds the operation names to their handlers, each with Control access. No HTTP routes are added,
// and the core parameter goes unused because a handler takes the core from its call. Operations
// that fit a shared helper are short lambdas, the rest point to the functions above.
void ConversationDriverModule::install(ServiceCore&, ServiceDispatcher& d, HttpRoutes&)
{
    d.add(QStringLiteral("driver.createBoard"), A::Control, &createBoard);
    d.add(QStringLiteral("driver.seedBoards"), A::Control, &seedBoards);
    d.add(QStringLiteral("driver.comment"), A::Control, &comment);
    d.add(QStringLiteral("driver.invite"), A::Control, [](const OpCall& c) {
        memberOp(c, [&](const QString& b, const QString& actor, const QString& m) { return c.core().boards().invite(b, actor, m); });
    });
    d.add(QStringLiteral("driver.cancelInvite"), A::Control, [](const OpCall& c) {
        memberOp(c, [&](const QString& b, const QString& actor, const QString& m) { return c.core().boards().cancelInvite(b, actor, m); });
    });
    d.add(QStringLiteral("driver.addMember"), A::Control, [](const OpCall& c) {
        memberOp(c, [&](const QString& b, const QString& actor, const QString& m) {
            // 200 is the access type when the call names none.
            return c.core().boards().addMember(b, actor, m, int(number(c, "access_type", 200)));
        });
    });
    d.add(QStringLiteral("driver.removeMember"), A::Control, [](const OpCall& c) {
        memberOp(c, [&](const QString& b, const QString& actor, const QString& m) { return c.core().boards().removeMember(b, actor, m); });
    });
    d.add(QStringLiteral("driver.setRole"), A::Control, [](const OpCall& c) {
        memberOp(c, [&](const QString& b, const QString& actor, const QString& m) {
            // There is no default here, unlike in addMember: a missing access_type is passed on as
            // 0.
            return c.core().boards().setRole(b, actor, m, int(number(c, "access_type")));
        });
    });
    d.add(QStringLiteral("driver.startMeet"), A::Control, &startMeet);
    d.add(QStringLiteral("driver.scheduleMeet"), A::Control, &scheduleMeet);
    // Takes the board id alone, with no acting user and without meetArg, so whether the board is a
    // running meet is left to endMeet().
    d.add(QStringLiteral("driver.endMeet"), A::Control, [](const OpCall& c) {
        if (const auto b = c.requireString("board_id", 64))
            answerCode(c, c.core().boards().endMeet(*b));
    });
    d.add(QStringLiteral("driver.addPage"), A::Control, &addPage);
    d.add(QStringLiteral("driver.addTodo"), A::Control, &addTodo);
    d.add(QStringLiteral("driver.todoEvent"), A::Control, &todoEvent);
    d.add(QStringLiteral("driver.addFeed"), A::Control, &addFeed);
    d.add(QStringLiteral("driver.rename"), A::Control, &renameBoard);
    d.add(QStringLiteral("driver.deleteBoard"), A::Control, [](const OpCall& c) {
        if (const auto b = c.requireString("board_id", 64))
            answerCode(c, c.core().boards().deleteBoard(*b));
    });
    d.add(QStringLiteral("driver.joinMeet"), A::Control, &joinMeet);
    d.add(QStringLiteral("driver.leaveMeet"), A::Control, &leaveMeet);
    d.add(QStringLiteral("driver.roster"), A::Control, &meetRoster);
    d.add(QStringLiteral("driver.rosterEnter"), A::Control, &joinMeet);
    d.add(QStringLiteral("driver.rosterLeave"), A::Control, [](const OpCall& c) {
        if (const auto r = c.requireString("roster_id", 64))
            answerCode(c, c.core().boards().rosterLeave(*r));
    });
    d.add(QStringLiteral("driver.putContact"), A::Control, &putContact);
    d.add(QStringLiteral("driver.deleteContact"), A::Control, [](const OpCall& c) {
        const auto owner = userArg(c, "user_id");
        const auto id = owner ? c.requireString("id", 64) : std::nullopt;
        // deleteContact gives a bool where answerCode wants 0 for success, hence the conversion.
        if (id)
            answerCode(c, c.core().boards().deleteContact(*owner, *id) ? 0 : ServiceError::kNotFound);
    });
    d.add(QStringLiteral("driver.addTeam"), A::Control, [](const OpCall& c) {
        const auto name = c.requireString("name", 512);
        if (!name)
            return;
        const QString id = c.core().boards().addTeam(*name, userList(c, "member_ids"));
        // An empty id is how addTeam reports failure.
        if (id.isEmpty())
            return c.fail(ServiceError::kServiceError);
        QJsonObject result;
        result.insert(QLatin1String("team_id"), id);
        c.answer(result);
    });
    d.add(QStringLiteral("driver.setPresence"), A::Control, [](const OpCall& c) {
        if (const auto who = userArg(c, "user_id")) {
            // A missing or non-boolean "online" reads as false, so leaving it out sets the user
            // offline.
            c.core().boards().setPresence(*who, c.args().value(QLatin1String("online")).toBool());
            c.answer();
        }
    });
    d.add(QStringLiteral("driver.sendPush"), A::Control, &sendPush);
    d.add(QStringLiteral("driver.comments"), A::Control, [](const OpCall& c) {
        // Both filters may be left out; what list() gets is then the empty value the reader
        // returned.
        const auto who = DriverArgs::optionalUserArg(c, "user_id");
        const auto board = who ? c.optionalString("board_id", 64) : std::nullopt;
        if (!board)
            return;
        QJsonObject result;
        result.insert(QLatin1String("comments"), c.core().boards().comments().list(*who, *board));
        c.answer(result);
    });
    d.add(QStringLiteral("driver.pages"), A::Control, [](const OpCall& c) {
        const auto b = c.requireString("board_id", 64);
        if (!b)
            return;
        QJsonArray pages;
        for (const PageRow& p : c.core().boards().pages().list(*b)) {
            QJsonObject o = BoardJson::page(p);
            // The usual page JSON is extended with who added the page, so a test can check the
            // actor.
            o.insert(QLatin1String("added_by"), p.addedBy);
            pages.append(o);
        }
        QJsonObject result;
        result.insert(QLatin1String("pages"), pages);
        c.answer(result);
    });
    d.add(QStringLiteral("driver.records"), A::Control, [](const OpCall& c) {
        if (const auto kind = c.optionalString("kind", 32))
            readBack(c, *kind);
    });
    d.add(QStringLiteral("driver.invitations"), A::Control, [](const OpCall& c) {
        const auto who = userArg(c, "user_id");
        if (!who)
            return;
        QJsonArray out;
        // Lists with an empty kind and then picks out the four that belong to invitations, since
        // readBack takes just one kind. The records keep the order in which list() gave them.
        for (const QJsonValue& r : c.core().boards().records().list(*who, {})) {
            const QString kind = r.toObject().value(QLatin1String("kind")).toString();
            if (kind == QLatin1String("invited") || kind == QLatin1String("accepted") || kind == QLatin1String("declined")
                || kind == QLatin1String("cancelled"))
                out.append(r);
        }
        QJsonObject result;
        result.insert(QLatin1String("records"), out);
        c.answer(result);
    });
    d.add(QStringLiteral("driver.readMarkers"), A::Control, [](const OpCall& c) { readBack(c, QStringLiteral("read")); });
    d.add(QStringLiteral("driver.accessTimes"), A::Control, [](const OpCall& c) { readBack(c, QStringLiteral("accessed")); });
    d.add(QStringLiteral("driver.boardsCreated"), A::Control, [](const OpCall& c) { readBack(c, QStringLiteral("created")); });
    d.add(QStringLiteral("driver.boards"), A::Control, &boardsOf);
    d.add(QStringLiteral("driver.findUser"), A::Control, [](const OpCall& c) {
        // Runs the user reader on the "email" key, so the reply is simply the id it resolved to.
        // If there is none, nothing more is sent here.
        if (const auto who = userArg(c, "email")) {
            QJsonObject result;
            result.insert(QLatin1String("user_id"), *who);
            c.answer(result);
        }
    });
}
