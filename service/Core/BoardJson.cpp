/*
 * Turns stored rows into the JSON objects sent to one viewer. A board object takes in its member
 * objects and its newest feed, and a feed object takes in the actor, pages and to-do it speaks of,
 * so one call to board() can run through the other builders. Accounts, online states, team names,
 * members and last feeds are read through hashes that are filled on first use and not refreshed,
 * while pages and to-dos are read anew for each feed. No cached value depends on the viewer, so
 * the viewer may change between two objects without emptying the caches.
 */
#include "service/Core/BoardJson.h"

#include "service/Stores/AccountStore.h"
#include "service/Core/BoardActions.h"
#include "service/Stores/BoardRecords.h"
#include "service/Stores/TeamStore.h"

// Both references must outlive the builder, which reads through them whenever a cache lacks an
// entry.
BoardJson::BoardJson(BoardActions& actions, AccountStore& accounts, QString viewerId)
    : m_actions(actions)
    , m_accounts(accounts)
    , m_viewerId(std::move(viewerId))
{
}

// A user without an account is cached too, as an empty optional, so the store is asked once per
// id. The reference points into the hash, and a later insert there may move the entries: use it
// before asking for another user.
const std::optional<Account>& BoardJson::account(const QString& userId)
{
    auto it = m_accountCache.find(userId);
    if (it == m_accountCache.end())
        it = m_accountCache.insert(userId, m_accounts.byId(userId));
    return *it;
}

// The first reading stands for the builder's lifetime, so a user who appears in several objects
// has the same online state in all of them.
bool BoardJson::online(const QString& userId)
{
    auto it = m_online.find(userId);
    if (it == m_online.end())
        it = m_online.insert(userId, m_actions.records().isOnline(userId));
    return *it;
}

const QStringList& BoardJson::teamNames(const QString& userId)
{
    auto it = m_teamNames.find(userId);
    if (it == m_teamNames.end())
        it = m_teamNames.insert(userId, m_actions.teams().teamNamesOf(userId));
    return *it;
}

const QList<MemberRow>& BoardJson::members(const QString& boardId)
{
    auto it = m_members.find(boardId);
    if (it == m_members.end())
        it = m_members.insert(boardId, m_actions.boards().members(boardId));
    return *it;
}

// An empty optional is kept for a board without feeds. board() may hand the referenced row to
// feed() because feed() adds nothing to this cache.
const std::optional<FeedRow>& BoardJson::lastFeed(const QString& boardId)
{
    auto it = m_lastFeeds.find(boardId);
    if (it == m_lastFeeds.end())
        it = m_lastFeeds.insert(boardId, m_actions.feeds().last(boardId));
    return *it;
}

QJsonObject BoardJson::board(const BoardRow& row)
{
    QJsonObject o;
    o.insert(QLatin1String("id"), row.id);
    // Sequences and times go out as doubles, which hold whole numbers exactly up to 2^53.
    o.insert(QLatin1String("sequence"), double(row.sequence));
    o.insert(QLatin1String("name"), row.name);
    o.insert(QLatin1String("is_private"), row.isPrivate);
    o.insert(QLatin1String("is_meet"), row.isMeet);
    o.insert(QLatin1String("meet_started"), row.meetStarted);
    o.insert(QLatin1String("meet_ended"), row.meetEnded);
    o.insert(QLatin1String("session_key"), row.sessionKey);
    o.insert(QLatin1String("owner_id"), row.ownerId);
    // The empty check keeps a board without an owner from counting as owned when the viewer id is
    // empty too.
    o.insert(QLatin1String("is_owner"), !row.ownerId.isEmpty() && row.ownerId == m_viewerId);
    o.insert(QLatin1String("start_time"), double(row.startMs));
    o.insert(QLatin1String("created_time"), double(row.createdMs));
    o.insert(QLatin1String("updated_time"), double(row.updatedMs));
    o.insert(QLatin1String("scheduled_start"), double(row.scheduledStartMs));
    o.insert(QLatin1String("scheduled_end"), double(row.scheduledEndMs));
    // These three come from the viewer's own member row and stay 0 when the viewer is not among
    // the members.
    int status = 0;
    int unread = 0;
    int access = 0;
    QJsonArray memberList;
    for (const MemberRow& m : members(row.id)) {
        memberList.append(member(row.id, m.userId, m.accessType));
        // Must be filled before the last feed is built below, because feed() looks here for the
        // access type of the users it names. For member u1 of board b1 the key is b1/u1.
        m_accessCache.insert(row.id + QLatin1Char('/') + m.userId, m.accessType);
        if (m.userId == m_viewerId) {
            status = m.status;
            unread = m.unread;
            access = m.accessType;
        }
    }
    o.insert(QLatin1String("members"), memberList);
    o.insert(QLatin1String("status"), status);
    o.insert(QLatin1String("unread"), unread);
    o.insert(QLatin1String("access_type"), access);
    const std::optional<FeedRow>& last = lastFeed(row.id);
    // A board without feeds gets time 0 and no last_feed key at all.
    o.insert(QLatin1String("last_feed_time"), last ? double(last->atMs) : 0.0);
    if (last)
        o.insert(QLatin1String("last_feed"), feed(*last));
    return o;
}

// The access type is passed in because its source differs: board() has it from the member row,
// feed() from the event or the cache. A user without an account still gets an object, only without
// names, email and picture.
QJsonObject BoardJson::member(const QString& boardId, const QString& userId, int accessType)
{
    QJsonObject o;
    o.insert(QLatin1String("board_id"), boardId);
    o.insert(QLatin1String("id"), userId);
    o.insert(QLatin1String("is_myself"), userId == m_viewerId);
    o.insert(QLatin1String("online"), online(userId));
    o.insert(QLatin1String("access_type"), accessType);
    if (const std::optional<Account>& a = account(userId)) {
        o.insert(QLatin1String("first_name"), a->firstName);
        o.insert(QLatin1String("last_name"), a->lastName);
        o.insert(QLatin1String("name"), a->name());
        o.insert(QLatin1String("email"), a->email);
        o.insert(QLatin1String("picture_url"), a->picture.isEmpty() ? QString() : QStringLiteral("/pictures/") + a->picture);
    }
    return o;
}

// Builds the event from the row's own columns and from whichever keys its detail object has. Page
// and to-do numbers that find no row are left out, so a reader must expect missing fields.
QJsonObject BoardJson::feed(const FeedRow& row)
{
    QJsonObject o;
    o.insert(QLatin1String("board_id"), row.boardId);
    o.insert(QLatin1String("sequence"), double(row.sequence));
    o.insert(QLatin1String("type"), row.type);
    o.insert(QLatin1String("timestamp"), double(row.atMs));
    const QString memberKey = row.boardId + QLatin1Char('/');
    if (!row.actorId.isEmpty()) {
        // 200 is used for an actor with no cached access type: one who is not in the member list,
        // or any actor when board() has not run for this board on this builder.
        o.insert(QLatin1String("actor"), member(row.boardId, row.actorId, m_accessCache.value(memberKey + row.actorId, 200)));
        o.insert(QLatin1String("actor_id"), row.actorId);
        if (const std::optional<Account>& a = account(row.actorId)) {
            o.insert(QLatin1String("actor_first_name"), a->firstName);
            o.insert(QLatin1String("actor_last_name"), a->lastName);
            o.insert(QLatin1String("actor_name"), a->name());
            o.insert(QLatin1String("actor_email"), a->email);
        }
        o.insert(QLatin1String("actor_group_names"), QJsonArray::fromStringList(teamNames(row.actorId)));
    }
    const QJsonObject& d = row.detail;
    if (d.contains(QLatin1String("effected"))) {
        QJsonArray users;
        // An access type recorded in the event wins over the cached one, and 200 comes last. With
        // effected [u1, u2], effected_access {u1: 300} and u2 cached as 100, u1 is sent with 300
        // and u2 with 100.
        const QJsonObject access = d.value(QLatin1String("effected_access")).toObject();
        for (const QJsonValue& id : d.value(QLatin1String("effected")).toArray())
            users.append(member(row.boardId, id.toString(), access.value(id.toString()).toInt(m_accessCache.value(memberKey + id.toString(), 200))));
        o.insert(QLatin1String("effected_users"), users);
    }
    if (d.contains(QLatin1String("pages"))) {
        QJsonArray pages;
        for (const QJsonValue& seq : d.value(QLatin1String("pages")).toArray())
            if (const std::optional<PageRow> p = m_actions.pages().page(row.boardId, seq.toInteger()))
                pages.append(page(*p));
        o.insert(QLatin1String("pages"), pages);
        // This is the first page found, not the first asked for: with pages [4, 7] and no row for
        // 4, both keys carry page 7. If none is found, pages is an empty array and page is absent.
        if (!pages.isEmpty())
            o.insert(QLatin1String("page"), pages.first());
    }
    // A missing key reads as 0, so 0 means there is no original page.
    if (const qint64 original = d.value(QLatin1String("original_page")).toInteger())
        if (const std::optional<PageRow> p = m_actions.pages().page(row.boardId, original))
            o.insert(QLatin1String("original_page"), page(*p));
    for (const char* key : {"board_name", "file_name", "folder_name"})
        if (d.contains(QLatin1String(key)))
            o.insert(QLatin1String(key), d.value(QLatin1String(key)).toString());
    // The key changes on the way out: comment in the detail becomes board_comment, while
    // page_comment keeps its name.
    if (d.contains(QLatin1String("comment")))
        o.insert(QLatin1String("board_comment"), d.value(QLatin1String("comment")).toObject());
    if (d.contains(QLatin1String("page_comment")))
        o.insert(QLatin1String("page_comment"), d.value(QLatin1String("page_comment")).toObject());
    // The detail holds only the number, so the event shows the to-do as the store has it when the
    // object is built.
    if (const qint64 todoSeq = d.value(QLatin1String("todo")).toInteger())
        if (const std::optional<TodoRow> t = m_actions.todos().todo(row.boardId, todoSeq))
            o.insert(QLatin1String("todo"), todo(*t));
    return o;
}

QJsonObject BoardJson::page(const PageRow& row)
{
    QJsonObject o;
    o.insert(QLatin1String("board_id"), row.boardId);
    o.insert(QLatin1String("sequence"), double(row.sequence));
    o.insert(QLatin1String("type"), row.type);
    o.insert(QLatin1String("is_group"), row.isGroup);
    o.insert(QLatin1String("group_sequence"), double(row.groupSequence));
    o.insert(QLatin1String("name"), row.name);
    o.insert(QLatin1String("original_name"), row.originalName);
    o.insert(QLatin1String("width"), double(row.width));
    o.insert(QLatin1String("height"), double(row.height));
    o.insert(QLatin1String("media_length"), double(row.mediaLength));
    o.insert(QLatin1String("size"), double(row.size));
    o.insert(QLatin1String("comment"), row.comment);
    return o;
}

// The assignee goes out as a bare id, with no member object built for it.
QJsonObject BoardJson::todo(const TodoRow& row)
{
    QJsonObject o;
    o.insert(QLatin1String("board_id"), row.boardId);
    o.insert(QLatin1String("sequence"), double(row.sequence));
    o.insert(QLatin1String("name"), row.name);
    o.insert(QLatin1String("completed"), row.completed);
    o.insert(QLatin1String("assignee_id"), row.assigneeId);
    return o;
}
