/*
 * Carries out changes to binders and meets, along with their feeds, comments, pages, to-dos,
 * contacts and teams, and tells the people concerned. The usual path through an action is to read
 * the binder row and refuse if it is missing or no longer listed, write through the stores, then
 * call postFeed, which adds the feed, moves times and unread counts and sends the updated binder
 * to its members. Events reach connected users through tellUser, tellBoard and tellGone, while
 * push hands over a payload whether or not the user is connected. Stores share the database of one
 * ServiceCore, so a transaction there spans them. Order matters in many places: rows are written
 * before events are built from them, and someone removed from a binder is told separately because
 * later member lists lack them.
 */
#include "service/Core/BoardActions.h"

#include "service/Stores/AccountStore.h"
#include "service/Core/BoardJson.h"
#include "service/Wire/PushPayload.h"
#include "service/Core/ServiceCore.h"
#include "service/Stores/ServiceDatabase.h"
#include "service/Wire/ServiceError.h"
#include "service/Wire/WireMessage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Access types are compared as numbers: comment() lets in kEditor and above, so 200 and 300 may
// write and 100 may not. setRole accepts exactly 100, 200 and 300.
constexpr int kOwner = 300;
constexpr int kEditor = 200;

// Feed detail naming the user a feed is about, who may differ from its actor. The id sits in an
// array: "u1" gives {"effected":["u1"]}.
QJsonObject effected(const QString& userId)
{
    QJsonObject d;
    d.insert(QLatin1String("effected"), QJsonArray{userId});
    return d;
}
}

// The stores are built on the same database object, which is why one transaction in seedBoards
// covers both the binder rows and their feeds. The core is held by reference and must outlive this
// object.
BoardActions::BoardActions(ServiceCore& core)
    : m_core(core)
    , m_boards(core.database())
    , m_feeds(core.database())
    , m_pages(core.database())
    , m_todos(core.database())
    , m_comments(core.database())
    , m_contacts(core.database())
    , m_teams(core.database())
    , m_roster(core.database())
    , m_records(core.database())
{
}

// A member row of any status is enough, so someone who is invited but has not answered gets the
// binder too. Callers that need a full member must check the status themselves, as comment() does.
std::optional<BoardRow> BoardActions::listedBoardOf(const QString& boardId, const QString& userId) const
{
    std::optional<BoardRow> row = m_boards.byId(boardId);
    return row && row->listed() && m_boards.member(row->id, userId) ? row : std::nullopt;
}

// Whether the meet has started is not asked, so a scheduled meet is found before its start.
// rosterEnter makes that check on its own.
std::optional<BoardRow> BoardActions::openMeetOf(const QString& sessionKey, const QString& userId) const
{
    std::optional<BoardRow> row = m_boards.bySessionKey(sessionKey);
    return row && row->isMeet && row->listed() && m_boards.member(row->id, userId) ? row : std::nullopt;
}

qint64 BoardActions::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An unknown account gives an empty name, not a failure, so push texts can still be built.
QString BoardActions::nameOf(const QString& userId) const
{
    const std::optional<Account> a = m_core.accounts().byId(userId);
    return a ? a->name() : QString();
}

// ---- sending ----

void BoardActions::tellUser(const QString& userId, const QString& event, const QJsonObject& fields)
{
    if (m_core.sessionsOf(userId).isEmpty())
        return;
    m_core.sendToUser(userId, WireMessage::event(event, fields));
}

void BoardActions::tellBoard(const QString& kind, const BoardRow& row, const QStringList& userIds)
{
    // One BoardJson serves the whole loop and starts without a viewer. setViewer must run before
    // json.board for each user, or the binder would be rendered as the previous user sees it.
    BoardJson json(*this, m_core.accounts(), QString());
    for (const QString& userId : userIds) {
        if (m_core.sessionsOf(userId).isEmpty())
            continue;
        json.setViewer(userId);
        QJsonObject fields;
        fields.insert(QLatin1String("board"), json.board(row));
        m_core.sendToUser(userId, WireMessage::event(QStringLiteral("conversation.") + kind, fields));
    }
}

// Sends a short board object, with the id and the meet flags, instead of the full BoardJson form.
// The row is the caller's copy, so this works after the member or the binder has gone from the
// store.
void BoardActions::tellGone(const BoardRow& row, const QStringList& userIds)
{
    QJsonObject board;
    board.insert(QLatin1String("id"), row.id);
    board.insert(QLatin1String("meet_ended"), row.meetEnded);
    board.insert(QLatin1String("meet_started"), row.meetStarted);
    QJsonObject fields;
    fields.insert(QLatin1String("board"), board);
    for (const QString& userId : userIds)
        tellUser(userId, QStringLiteral("conversation.deleted"), fields);
}

void BoardActions::push(const QString& userId, const QJsonObject& payload)
{
    // Kept even while the user has no channel: a client on its way back asks for it.
    m_core.pushToUser(userId, QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

QJsonObject BoardActions::boardJson(const BoardRow& row, const QString& viewerId)
{
    return BoardJson(*this, m_core.accounts(), viewerId).board(row);
}

QJsonArray BoardActions::contactsJson(const QString& userId)
{
    QJsonArray contacts;
    for (const ContactRow& c : m_contacts.list(userId))
        contacts.append(c.toJson());
    return contacts;
}

QJsonArray BoardActions::teamsJson(const QString& userId)
{
    QJsonArray teams;
    for (const QJsonObject& t : m_teams.teamsOf(userId))
        teams.append(t);
    return teams;
}

// The page is assembled as text, so that its size can be measured against the budget while it
// grows. Paging goes by id: the caller passes the returned next id as afterId until it comes back
// empty.
QByteArray BoardActions::snapshotPage(const QString& userId, const QString& afterId, int size, qsizetype budget, QString* nextId)
{
    BoardJson json(*this, m_core.accounts(), userId);
    // One id more than the page holds is asked for, to learn whether another page follows without
    // a second query.
    const QStringList ids = m_boards.listedBoardIdsOf(userId, afterId, size + 1);
    QByteArray out = QByteArrayLiteral("{\"boards\":[");
    const qsizetype start = out.size();
    QString next;
    int taken = 0;
    for (const QString& id : ids) {
        // With size 2 and ids a, b, c, the third round finds taken == 2 and sets next to b, so the
        // following page begins at c. The budget is tested before a binder is added: a page can
        // pass it by the last binder taken, and the first binder is taken however large it is.
        if (taken == size || (taken > 0 && out.size() - start >= budget)) {
            next = ids.at(taken - 1);
            break;
        }
        // Counted before the row is read, so an id whose row has vanished still counts. That keeps
        // taken equal to the number of ids passed and makes ids.at(taken - 1) the last one
        // handled.
        ++taken;
        const std::optional<BoardRow> row = m_boards.byId(id);
        if (!row)
            continue;
        // The comma depends on what was written, not on taken, because a skipped row would
        // otherwise leave a stray comma at the start of the list.
        if (out.size() > start)
            out.append(',');
        out.append(QJsonDocument(json.board(*row)).toJson(QJsonDocument::Compact));
    }
    if (nextId)
        *nextId = next;
    out.append("],\"next\":");
    // QJsonDocument holds only an array or an object at its top, so the id is wrapped in an array
    // for correct quoting and the brackets are cut off again: ["b"] becomes "b". At the end of the
    // list the empty string gives "".
    out.append(QJsonDocument(QJsonArray{next}).toJson(QJsonDocument::Compact).sliced(1).chopped(1));
    // An empty afterId marks the first page. Later pages leave contacts and teams out, so a client
    // has to keep them from the first.
    if (afterId.isEmpty()) {
        const QJsonArray contacts = contactsJson(userId);
        const QJsonArray teams = teamsJson(userId);
        out.append(",\"contacts\":");
        out.append(QJsonDocument(contacts).toJson(QJsonDocument::Compact));
        out.append(",\"teams\":");
        out.append(QJsonDocument(teams).toJson(QJsonDocument::Compact));
    }
    out.append('}');
    return out;
}

// All or nothing: the result is count when everything was stored, and 0 otherwise. Stores are
// called directly because postFeed would send an event for each binder.
int BoardActions::seedBoards(const QString& ownerId, const QString& namePrefix, int count, int unread)
{
    if (ownerId.isEmpty() || !m_core.accounts().byId(ownerId))
        return 0;
    ServiceDatabase& db = m_core.database();
    if (!db.transaction())
        return 0;
    const qint64 at = now();
    int made = 0;
    for (int i = 0; i < count; ++i) {
        BoardRow init;
        // Numbering starts at 1, so the prefix "Test" with count 3 gives "Test 1", "Test 2" and
        // "Test 3".
        init.name = QStringLiteral("%1 %2").arg(namePrefix).arg(i + 1);
        init.ownerId = ownerId;
        init.createdBy = ownerId;
        init.createdMs = at;
        const std::optional<BoardRow> row = m_boards.create(init);
        if (!row || !m_boards.addMember(row->id, ownerId, BoardStore::kStatusMember, kOwner))
            break;
        m_feeds.add(row->id, 100, ownerId, {}, at);
        // postFeed names the actor here so that only the others' counts move. The owner is the
        // sole member of a seeded binder, so no actor is named and the owner's own count can rise.
        for (int i = 0; i < unread; ++i)
            m_boards.bumpUnread(row->id, QString());
        ++made;
    }
    // If the second of three binders fails, made is 1, the commit is not tried, and the first
    // binder is rolled back as well.
    if (made < count || !db.commit()) {
        db.rollback();
        return 0;
    }
    return made;
}

// ---- binders ----

std::optional<BoardRow> BoardActions::createBoard(const NewBoard& spec)
{
    if (spec.ownerId.isEmpty() || !m_core.accounts().byId(spec.ownerId))
        return std::nullopt;
    BoardRow init;
    init.name = spec.name;
    init.isPrivate = spec.isPrivate;
    init.ownerId = spec.ownerId;
    init.createdBy = spec.ownerId;
    init.createdMs = spec.createdMs;
    const std::optional<BoardRow> row = m_boards.create(init);
    if (!row)
        return std::nullopt;
    m_boards.addMember(row->id, spec.ownerId, BoardStore::kStatusMember, kOwner);
    // Ids without an account are passed over, and the owner is skipped so that a list naming them
    // does not touch the kOwner row just added.
    for (const QString& id : spec.memberIds)
        if (id != spec.ownerId && m_core.accounts().byId(id))
            m_boards.addMember(row->id, id, BoardStore::kStatusMember, kEditor);
    for (const QString& id : spec.invitedIds)
        if (id != spec.ownerId && m_core.accounts().byId(id))
            m_boards.addMember(row->id, id, BoardStore::kStatusInvited, kEditor);
    m_records.add(row->id, spec.ownerId, QStringLiteral("created"), row->createdMs);
    // The creation feed goes straight to the store and not through postFeed: members get a single
    // "created" event with no "updated" after it, and no unread count moves.
    m_feeds.add(row->id, 100, spec.ownerId, {}, row->createdMs);
    tellBoard(QStringLiteral("created"), *row, m_boards.memberIds(row->id));
    const QString inviter = nameOf(spec.ownerId);
    for (const QString& id : spec.invitedIds)
        push(id, PushPayload::binderInvite(inviter, row->name, row->id));
    return row;
}

// The common last step of changes to a binder. It refuses binders that are deleted or are meets
// that have ended, so actions that end a binder's life cannot use it and send their own events.
std::optional<FeedRow> BoardActions::postFeed(const QString& boardId, const QString& actorId, int type, const QJsonObject& detail,
                                              qint64 atMs)
{
    std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->listed())
        return std::nullopt;
    const qint64 at = atMs ? atMs : now();
    const std::optional<FeedRow> feed = m_feeds.add(boardId, type, actorId, detail, at);
    if (!feed)
        return std::nullopt;
    m_boards.touch(boardId, at);
    m_boards.bumpUnread(boardId, actorId);
    // touch changed the stored row, not this copy, so the time is carried over by hand before the
    // copy is sent. qMax keeps a feed with an older atMs from moving the shown time back.
    row->updatedMs = qMax(row->updatedMs, at);
    tellBoard(QStringLiteral("updated"), *row, m_boards.memberIds(boardId));
    return feed;
}

int BoardActions::rename(const QString& boardId, const QString& actorId, const QString& name)
{
    std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->listed())
        return ServiceError::kNotFound;
    row->name = name;
    row->updatedMs = now();
    // Must come before postFeed, which reads the row again and sends that version; the other way
    // round, clients would get the old name. A kServiceError below therefore means the name is
    // stored but its feed is not.
    m_boards.update(*row);
    QJsonObject d;
    d.insert(QLatin1String("board_name"), name);
    return postFeed(boardId, actorId, 101, d) ? 0 : ServiceError::kServiceError;
}

int BoardActions::addMember(const QString& boardId, const QString& actorId, const QString& userId, int accessType)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->listed() || !m_core.accounts().byId(userId))
        return ServiceError::kNotFound;
    // Invited people have a member row too, so adding someone with an open invitation gives
    // kConflict. Their way in is accept().
    if (m_boards.member(boardId, userId))
        return ServiceError::kConflict;
    // An accessType of 0 or less means no choice was made and becomes kEditor, 200.
    m_boards.addMember(boardId, userId, BoardStore::kStatusMember, accessType > 0 ? accessType : kEditor);
    tellBoard(QStringLiteral("created"), *row, {userId});
    // The new member sees the join feed as an update of the binder it just got.
    return postFeed(boardId, actorId, 500, effected(userId)) ? 0 : ServiceError::kServiceError;
}

int BoardActions::removeMember(const QString& boardId, const QString& actorId, const QString& userId)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->listed())
        return ServiceError::kNotFound;
    if (!m_boards.removeMember(boardId, userId))
        return ServiceError::kNotFound;
    // The removed user is no longer in the member list that postFeed uses, so they are told here;
    // the remaining members learn of it through the feed. The removal stands whatever becomes of
    // the feed, hence the plain 0.
    tellGone(*row, {userId});
    postFeed(boardId, actorId, 505, effected(userId));
    return 0;
}

int BoardActions::leave(const QString& boardId, const QString& userId)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    // The removal is the last operand on purpose: it runs only once the binder is known to be
    // listed. Someone who is not a member gets the same kNotFound.
    if (!row || !row->listed() || !m_boards.removeMember(boardId, userId))
        return ServiceError::kNotFound;
    tellGone(*row, {userId});
    postFeed(boardId, userId, 501);
    return 0;
}

int BoardActions::setRole(const QString& boardId, const QString& actorId, const QString& userId, int accessType)
{
    if (accessType != 100 && accessType != 200 && accessType != 300)
        return ServiceError::kInvalid;
    if (!m_boards.setAccessType(boardId, userId, accessType))
        return ServiceError::kNotFound;
    QJsonObject d = effected(userId);
    QJsonObject access;
    access.insert(userId, accessType);
    // Feed 506 carries the new access keyed by user id. Setting u1 to 200 gives "effected":["u1"]
    // and "effected_access":{"u1":200}.
    d.insert(QLatin1String("effected_access"), access);
    return postFeed(boardId, actorId, 506, d) ? 0 : ServiceError::kNotFound;
}

int BoardActions::deleteBoard(const QString& boardId)
{
    std::optional<BoardRow> row = m_boards.byId(boardId);
    // Tests deleted instead of listed(), so a meet that is over, and therefore no longer listed,
    // can still be deleted.
    if (!row || row->deleted)
        return ServiceError::kNotFound;
    const QStringList members = m_boards.memberIds(boardId);
    row->deleted = true;
    row->updatedMs = now();
    m_boards.update(*row);
    // endMeet has already sent the members conversation.deleted for a meet that is over, so it is
    // not sent twice. No feed is made, as postFeed refuses a deleted binder.
    if (!row->meetEnded)
        tellGone(*row, members);
    return 0;
}

// ---- invitations ----

int BoardActions::invite(const QString& boardId, const QString& inviterId, const QString& userId)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->listed() || !m_core.accounts().byId(userId))
        return ServiceError::kNotFound;
    if (m_boards.member(boardId, userId))
        return ServiceError::kConflict;
    // The access type is fixed now, while the status is still invited. accept() changes only the
    // status, so the person becomes a member with kEditor.
    m_boards.addMember(boardId, userId, BoardStore::kStatusInvited, kEditor);
    m_records.add(boardId, userId, QStringLiteral("invited"), now());
    // The invited user gets the whole binder before postFeed runs, so that a later update refers
    // to something their client already has.
    tellBoard(QStringLiteral("created"), *row, {userId});
    postFeed(boardId, inviterId, 502, effected(userId));
    if (row->isMeet)
        push(userId, PushPayload::meetInvite(nameOf(inviterId), row->name, row->scheduledStartMs, row->id, row->sessionKey));
    else
        push(userId, PushPayload::binderInvite(nameOf(inviterId), row->name, row->id));
    return 0;
}

int BoardActions::cancelInvite(const QString& boardId, const QString& actorId, const QString& userId)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    const std::optional<MemberRow> m = m_boards.member(boardId, userId);
    // Only an invitation still open can be cancelled. Someone who has accepted gets kNotFound here
    // and has to go through removeMember.
    if (!row || !m || m->status != BoardStore::kStatusInvited)
        return ServiceError::kNotFound;
    m_boards.removeMember(boardId, userId);
    m_records.add(boardId, userId, QStringLiteral("cancelled"), now());
    tellGone(*row, {userId});
    postFeed(boardId, actorId, 504, effected(userId));
    return 0;
}

// Shared gate of accept and decline. No member row at all gives kNotFound; a member row whose
// status is not invited, such as after an earlier accept, gives kInvalid.
int BoardActions::pendingInvitation(const QString& boardId, const QString& userId) const
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    const std::optional<MemberRow> m = m_boards.member(boardId, userId);
    if (!row || !row->listed() || !m)
        return ServiceError::kNotFound;
    return m->status == BoardStore::kStatusInvited ? 0 : ServiceError::kInvalid;
}

int BoardActions::accept(const QString& boardId, const QString& userId)
{
    if (const int refused = pendingInvitation(boardId, userId))
        return refused;
    m_boards.setStatus(boardId, userId, BoardStore::kStatusMember);
    m_records.add(boardId, userId, QStringLiteral("accepted"), now());
    // The same feed type as in addMember, so joining looks alike in the feed whether a person was
    // added or accepted an invitation.
    postFeed(boardId, userId, 500, effected(userId));
    return 0;
}

int BoardActions::decline(const QString& boardId, const QString& userId)
{
    if (const int refused = pendingInvitation(boardId, userId))
        return refused;
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    m_boards.removeMember(boardId, userId);
    m_records.add(boardId, userId, QStringLiteral("declined"), now());
    // The member row is already gone, so the person declining is told directly and the members
    // hear through feed 503. Telling them after the removal keeps the event true to the stored
    // state.
    tellGone(*row, {userId});
    postFeed(boardId, userId, 503, effected(userId));
    return 0;
}

// ---- feeds, comments, pages, to-dos ----

BoardActions::CommentResult BoardActions::comment(const QString& boardId, const QString& userId, const QString& text,
                                                  const QString& clientUuid, bool offline, qint64 mediaLength)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    const std::optional<MemberRow> m = m_boards.member(boardId, userId);
    if (!row || !row->listed() || !m)
        return {ServiceError::kNotFound};
    // Both conditions are needed: an invited person already holds access 200 but is not yet a
    // member, and a member with access 100 may only read. Each gets kForbidden, while an outsider
    // gets kNotFound.
    if (m->status != BoardStore::kStatusMember || m->accessType < kEditor)
        return {ServiceError::kForbidden};
    const std::optional<CommentStore::Added> added = m_comments.add(boardId, userId, text, clientUuid, offline, mediaLength);
    if (!added)
        return {ServiceError::kServiceError};
    // A comment the store already has is answered with the feed sequence of the first one.
    // Returning here keeps a client's repeat from making a second feed or a second round of push
    // messages.
    if (added->duplicate)
        return {0, added->feedSequence, true};
    QJsonObject comment;
    comment.insert(QLatin1String("text"), text);
    comment.insert(QLatin1String("has_media"), mediaLength > 0);
    QJsonObject d;
    d.insert(QLatin1String("comment"), comment);
    const std::optional<FeedRow> feed = postFeed(boardId, userId, 102, d);
    if (!feed)
        return {ServiceError::kServiceError};
    // The comment is stored before its feed exists, so the link is filled in afterwards. It is
    // this number that a later duplicate gets back.
    m_comments.setFeedSequence(added->id, feed->sequence);
    const QString actor = nameOf(userId);
    // Push messages go to full members other than the author; people with an unanswered invitation
    // are left out.
    for (const MemberRow& other : m_boards.members(boardId))
        if (other.userId != userId && other.status == BoardStore::kStatusMember)
            push(other.userId, PushPayload::comment(actor, row->name, text, boardId));
    return {0, feed->sequence, false};
}

qint64 BoardActions::addPage(const PageRow& page, int feedType)
{
    const std::optional<BoardRow> row = m_boards.byId(page.boardId);
    if (!row || !row->listed())
        return 0;
    const qint64 sequence = m_pages.addPage(page);
    // A sequence of 0 means the page was not stored, so there is nothing to announce. With
    // feedType 0 the page is stored silently and its sequence is still returned.
    if (sequence == 0 || feedType == 0)
        return sequence;
    QJsonObject d;
    d.insert(QLatin1String("pages"), QJsonArray{sequence});
    d.insert(QLatin1String("original_page"), sequence);
    d.insert(QLatin1String("file_name"), page.originalName.isEmpty() ? page.name : page.originalName);
    if (!page.comment.isEmpty()) {
        QJsonObject comment;
        comment.insert(QLatin1String("text"), page.comment);
        comment.insert(QLatin1String("has_media"), false);
        d.insert(QLatin1String("page_comment"), comment);
    }
    postFeed(page.boardId, page.addedBy, feedType, d);
    return sequence;
}

qint64 BoardActions::addTodo(const QString& boardId, const QString& actorId, const QString& name)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->listed())
        return 0;
    const qint64 sequence = m_todos.add(boardId, name, actorId);
    if (sequence && todoEvent(boardId, actorId, sequence, 600) != 0)
        return 0;
    return sequence;
}

int BoardActions::todoEvent(const QString& boardId, const QString& actorId, qint64 todoSequence, int type, const QString& assigneeId)
{
    if (type < 600 || type > 610)
        return ServiceError::kInvalid;
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    const std::optional<TodoRow> todo = m_todos.todo(boardId, todoSequence);
    if (!row || !row->listed() || !todo)
        return ServiceError::kNotFound;
    QJsonObject d;
    d.insert(QLatin1String("todo"), todoSequence);
    // Changes to the to-do are stored before postFeed tells clients about them. Type 604 without
    // an assignee still makes a feed but leaves the stored assignee alone.
    if (type == 604 && !assigneeId.isEmpty()) {
        m_todos.setAssignee(boardId, todoSequence, assigneeId);
        d.insert(QLatin1String("effected"), QJsonArray{assigneeId});
    }
    // Two types share one setter: 608 marks the to-do completed, 609 opens it again. Other types
    // leave the completed state untouched.
    if (type == 608 || type == 609)
        m_todos.setCompleted(boardId, todoSequence, type == 608);
    if (!postFeed(boardId, actorId, type, d))
        return ServiceError::kServiceError;
    const QJsonObject payload = PushPayload::todo(type, nameOf(actorId), row->name, todo->name, nameOf(assigneeId), boardId,
                                                  row->sequence, todoSequence);
    for (const MemberRow& m : m_boards.members(boardId))
        if (m.userId != actorId && m.status == BoardStore::kStatusMember)
            push(m.userId, payload);
    return 0;
}

int BoardActions::markRead(const QString& boardId, const QString& userId)
{
    const std::optional<BoardRow> row = m_boards.byId(boardId);
    // clearUnread comes last so that counts are cleared only in a listed binder, and its failure
    // also gives kNotFound.
    if (!row || !row->listed() || !m_boards.clearUnread(boardId, userId))
        return ServiceError::kNotFound;
    m_records.add(boardId, userId, QStringLiteral("read"), now());
    // Only the reader's own clients are told, which keeps several sessions of one user in step.
    // Reading makes no feed, so nobody else's unread count moves.
    tellBoard(QStringLiteral("updated"), *row, {userId});
    return 0;
}

int BoardActions::recordAccess(const QString& boardId, const QString& userId)
{
    if (!m_boards.member(boardId, userId))
        return ServiceError::kNotFound;
    m_records.add(boardId, userId, QStringLiteral("accessed"), now());
    return 0;
}

// ---- meets ----

std::optional<BoardRow> BoardActions::startMeet(const QString& hostId, const QString& name, const QStringList& memberIds)
{
    if (!m_core.accounts().byId(hostId))
        return std::nullopt;
    BoardRow init;
    init.name = name;
    init.isMeet = true;
    init.ownerId = hostId;
    init.createdBy = hostId;
    init.meetStarted = true;
    init.startMs = now();
    const std::optional<BoardRow> row = m_boards.create(init);
    if (!row)
        return std::nullopt;
    m_boards.addMember(row->id, hostId, BoardStore::kStatusMember, kOwner);
    // People named at the start become full members at once, with no invitation to answer. Unknown
    // ids are dropped, and the host is skipped to keep the kOwner row.
    for (const QString& id : memberIds)
        if (id != hostId && m_core.accounts().byId(id))
            m_boards.addMember(row->id, id, BoardStore::kStatusMember, kEditor);
    m_feeds.add(row->id, 100, hostId, {}, row->createdMs);
    const QStringList members = m_boards.memberIds(row->id);
    tellBoard(QStringLiteral("created"), *row, members);
    // The session key is not set in init; it comes with the row that create returned. The host
    // gets the event above like the others but no push, having started the meet.
    const QJsonObject payload = PushPayload::meetStarted(nameOf(hostId), name, row->id, row->sessionKey);
    for (const QString& id : members)
        if (id != hostId)
            push(id, payload);
    return row;
}

int BoardActions::startScheduledMeet(const QString& boardId)
{
    std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->isMeet || !row->listed())
        return ServiceError::kNotFound;
    // A second start is refused with kInvalid, so startMs keeps the first start time and members
    // are not pushed again.
    if (row->meetStarted)
        return ServiceError::kInvalid;
    row->meetStarted = true;
    row->startMs = now();
    row->updatedMs = row->startMs;
    m_boards.update(*row);
    const QStringList members = m_boards.memberIds(boardId);
    tellBoard(QStringLiteral("updated"), *row, members);
    // No actor is passed in, so the push names the owner as the host, and the owner is the one
    // left out of the loop below.
    const QJsonObject payload = PushPayload::meetStarted(nameOf(row->ownerId), row->name, row->id, row->sessionKey);
    for (const QString& id : members)
        if (id != row->ownerId)
            push(id, payload);
    return 0;
}

std::optional<BoardRow> BoardActions::scheduleMeet(const QString& hostId, const QString& name, const QStringList& inviteeIds,
                                                   qint64 startMs, qint64 endMs)
{
    // An end equal to the start is accepted; only an end before the start is refused.
    if (!m_core.accounts().byId(hostId) || endMs < startMs)
        return std::nullopt;
    BoardRow init;
    init.name = name;
    init.isMeet = true;
    init.ownerId = hostId;
    init.createdBy = hostId;
    init.scheduledStartMs = startMs;
    init.scheduledEndMs = endMs;
    const std::optional<BoardRow> row = m_boards.create(init);
    if (!row)
        return std::nullopt;
    m_boards.addMember(row->id, hostId, BoardStore::kStatusMember, kOwner);
    m_feeds.add(row->id, 100, hostId, {}, row->createdMs);
    // The host gets the meet before the invitations begin, because each successful invite posts a
    // feed whose update goes to the members.
    tellBoard(QStringLiteral("created"), *row, {hostId});
    for (const QString& id : inviteeIds)
        if (id != hostId)
            invite(row->id, hostId, id);
    // Read again because the feeds made by invite() have touched the stored row since create
    // returned its copy.
    return m_boards.byId(row->id);
}

int BoardActions::endMeet(const QString& boardId)
{
    std::optional<BoardRow> row = m_boards.byId(boardId);
    if (!row || !row->isMeet || row->deleted)
        return ServiceError::kNotFound;
    // An ended meet is no longer listed, so testing listed() above would give kNotFound. This way
    // a second end is told apart as kInvalid.
    if (row->meetEnded)
        return ServiceError::kInvalid;
    row->meetEnded = true;
    row->updatedMs = now();
    // Stored before the roster is emptied, so that rosterEnter already refuses newcomers with
    // kInvalid.
    m_boards.update(*row);
    m_roster.leaveAll(boardId);
    const QStringList members = m_boards.memberIds(boardId);
    for (const QString& id : members) {
        QJsonObject fields;
        fields.insert(QLatin1String("session_key"), row->sessionKey);
        fields.insert(QLatin1String("board_id"), row->id);
        // Asked after leaveAll, so it is about having been in the meet at any time, not about
        // being present now. Members who never joined get false.
        fields.insert(QLatin1String("entered"), m_roster.everEntered(boardId, id));
        tellUser(id, QStringLiteral("meet.ended"), fields);
    }
    // Each member gets two events in this order: meet.ended with the session key, then
    // conversation.deleted, which takes the meet off the list. The row itself is not marked
    // deleted.
    tellGone(*row, members);
    return 0;
}

QJsonObject BoardActions::rosterJson(const RosterRow& row)
{
    QJsonObject o;
    o.insert(QLatin1String("roster_id"), row.rosterId);
    o.insert(QLatin1String("user_id"), row.userId);
    o.insert(QLatin1String("device"), row.device);
    // For an unknown account the name and email keys are left out altogether, so readers must not
    // count on them.
    if (const std::optional<Account> a = m_core.accounts().byId(row.userId)) {
        o.insert(QLatin1String("name"), a->name());
        o.insert(QLatin1String("email"), a->email);
    }
    o.insert(QLatin1String("in_voip"), true);
    o.insert(QLatin1String("muted"), false);
    return o;
}

BoardActions::RosterEntry BoardActions::rosterEnter(const QString& sessionKey, const QString& userId, const QString& device)
{
    RosterEntry out;
    const std::optional<BoardRow> row = m_boards.bySessionKey(sessionKey);
    if (!row || row->deleted || !row->isMeet || !m_boards.member(row->id, userId)) {
        out.code = ServiceError::kNotFound;
        return out;
    }
    // Nobody enters a meet that has not started or is over.
    if (!row->meetStarted || row->meetEnded) {
        out.code = ServiceError::kInvalid;
        return out;
    }
    // Must precede enter(), or a client that repeats its request would get a second entry for the
    // same device and members would hear of it again.
    const QList<RosterRow> present = m_roster.presentOf(row->id, userId, device);
    if (!present.isEmpty()) {
        out.row = present.first();
        out.already = true;
        return out;
    }
    const std::optional<RosterRow> entry = m_roster.enter(row->id, userId, device);
    if (!entry) {
        out.code = ServiceError::kServiceError;
        return out;
    }
    out.row = *entry;
    QJsonObject fields;
    fields.insert(QLatin1String("session_key"), sessionKey);
    fields.insert(QLatin1String("roster"), rosterJson(*entry));
    for (const QString& id : m_boards.memberIds(row->id))
        tellUser(id, QStringLiteral("meet.roster_entered"), fields);
    return out;
}

int BoardActions::rosterLeave(const QString& rosterId)
{
    const std::optional<RosterRow> entry = m_roster.leave(rosterId);
    if (!entry)
        return ServiceError::kNotFound;
    const std::optional<BoardRow> row = m_boards.byId(entry->boardId);
    // The entry has already left at this point. Without a binder there are no members to tell, so
    // the call still succeeds.
    if (!row)
        return 0;
    QJsonObject fields;
    fields.insert(QLatin1String("session_key"), row->sessionKey);
    fields.insert(QLatin1String("roster"), rosterJson(*entry));
    for (const QString& id : m_boards.memberIds(row->id))
        tellUser(id, QStringLiteral("meet.roster_left"), fields);
    return 0;
}

QStringList BoardActions::rosterLeaveUser(const QString& sessionKey, const QString& userId, const QString& device)
{
    QStringList left;
    const std::optional<BoardRow> row = m_boards.bySessionKey(sessionKey);
    if (!row)
        return left;
    // Each entry goes through rosterLeave, so members get one meet.roster_left per device. A user
    // present from two devices gives two events and two ids; an unknown session key gives an empty
    // list.
    for (const RosterRow& entry : m_roster.presentOf(row->id, userId, device))
        if (rosterLeave(entry.rosterId) == 0)
            left.append(entry.rosterId);
    return left;
}

// ---- people ----

void BoardActions::setPresence(const QString& userId, bool online)
{
    // Stored before the events go out, so that anything reading the state while they are built
    // finds the new one. The user is then taken out of the recipients, as the change is news to
    // the others only.
    m_records.setOnline(userId, online);
    for (const QString& boardId : m_boards.privateBoardIdsWith(userId)) {
        const std::optional<BoardRow> row = m_boards.byId(boardId);
        if (!row)
            continue;
        QStringList others = m_boards.memberIds(boardId);
        others.removeAll(userId);
        tellBoard(QStringLiteral("updated"), *row, others);
    }
}

bool BoardActions::putContact(const QString& ownerId, const ContactRow& contact)
{
    bool created = false;
    if (contact.id.isEmpty() || !m_contacts.put(ownerId, contact, &created))
        return false;
    QJsonObject fields;
    fields.insert(QLatin1String("contact"), contact.toJson());
    // put reports through created whether the contact is new, and that alone picks the event name.
    // Only the owner's clients are told.
    tellUser(ownerId, created ? QStringLiteral("contact.created") : QStringLiteral("contact.updated"), fields);
    return true;
}

bool BoardActions::deleteContact(const QString& ownerId, const QString& contactId)
{
    // Read before the removal because the event carries the whole contact, which could not be
    // fetched afterwards.
    const std::optional<ContactRow> contact = m_contacts.contact(ownerId, contactId);
    if (!contact || !m_contacts.remove(ownerId, contactId))
        return false;
    QJsonObject fields;
    fields.insert(QLatin1String("contact"), contact->toJson());
    tellUser(ownerId, QStringLiteral("contact.deleted"), fields);
    return true;
}

QString BoardActions::addTeam(const QString& name, const QStringList& memberIds)
{
    const QString id = m_teams.create(name, memberIds);
    if (id.isEmpty())
        return {};
    QJsonObject fields;
    // Read back from the store instead of being built from the arguments, so the event carries the
    // team as it was stored.
    fields.insert(QLatin1String("team"), m_teams.team(id));
    for (const QString& userId : memberIds)
        tellUser(userId, QStringLiteral("team.created"), fields);
    return id;
}
