/*
 * Keeps boards and their members in two tables and turns the rows into BoardRow and MemberRow
 * values. A board is made by create(), read back through one(), changed in the caller's copy and
 * written whole by update(); members are changed by single-column statements instead. Ending or
 * deleting a board only sets a flag on its row, and it is the list queries that leave such boards
 * out. Nothing is cached, so each read shows what the database holds at that moment.
 */
#include "service/Stores/BoardStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {
// The order here is the contract with readBoard(), which reads by position. A column added in the
// middle shifts each later index there.
const char* kColumns = "id, sequence, name, is_private, is_meet, owner_id, session_key, meet_started, meet_ended, start_ms,"
                       " scheduled_start_ms, scheduled_end_ms, created_ms, updated_ms, created_by, deleted";

BoardRow readBoard(const ServiceQuery& q)
{
    BoardRow b;
    b.id = q.value(0).toString();
    b.sequence = q.value(1).toLongLong();
    b.name = q.value(2).toString();
    b.isPrivate = q.value(3).toBool();
    b.isMeet = q.value(4).toBool();
    b.ownerId = q.value(5).toString();
    b.sessionKey = q.value(6).toString();
    b.meetStarted = q.value(7).toBool();
    b.meetEnded = q.value(8).toBool();
    b.startMs = q.value(9).toLongLong();
    b.scheduledStartMs = q.value(10).toLongLong();
    b.scheduledEndMs = q.value(11).toLongLong();
    b.createdMs = q.value(12).toLongLong();
    b.updatedMs = q.value(13).toLongLong();
    b.createdBy = q.value(14).toString();
    b.deleted = q.value(15).toBool();
    return b;
}

// members() and member() each spell out their own column list, and both must keep the order read
// here.
MemberRow readMember(const ServiceQuery& q)
{
    MemberRow m;
    m.boardId = q.value(0).toString();
    m.userId = q.value(1).toString();
    m.status = q.value(2).toInt();
    m.accessType = q.value(3).toInt();
    m.unread = q.value(4).toInt();
    m.joined = q.value(5).toLongLong();
    return m;
}

// Each byte becomes two hex digits, so randomHex(8) gives 16 characters and a board id is 17 long
// with its leading B.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}
}

BoardStore::BoardStore(ServiceDatabase& db)
    : m_db(db)
{
}

std::optional<BoardRow> BoardStore::create(BoardRow row)
{
    // One above the highest sequence so far. An empty table gives 100 + 1 = 101, the same number
    // as the fallback below. Boards flagged as deleted keep their rows, so they still count and
    // their numbers are not given out again.
    ServiceQuery seq = m_db.run(QStringLiteral("SELECT COALESCE(MAX(sequence), 100) + 1 FROM boards"));
    row.sequence = seq.next() ? seq.value(0).toLongLong() : 101;
    row.id = QStringLiteral("B") + randomHex(8);
    // A meet without a key gets a random nine-digit one, while a key set by the caller is kept.
    // The upper bound is exclusive, so the highest possible key is 999999998.
    if (row.isMeet && row.sessionKey.isEmpty())
        row.sessionKey = QString::number(QRandomGenerator::system()->bounded(100000000u, 999999999u));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A creation time set by the caller is kept, and the update time follows it rather than the
    // clock, so a back-dated board does not look freshly changed.
    if (row.createdMs == 0)
        row.createdMs = now;
    row.updatedMs = row.createdMs;
    bool ok = false;
    // The deleted column is not listed, so a new row takes the table's default for it.
    m_db.run(QStringLiteral("INSERT INTO boards (id, sequence, name, is_private, is_meet, owner_id, session_key, meet_started,"
                            " meet_ended, start_ms, scheduled_start_ms, scheduled_end_ms, created_ms, updated_ms, created_by)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {row.id, row.sequence, ServiceDatabase::text(row.name), row.isPrivate, row.isMeet, ServiceDatabase::text(row.ownerId),
              ServiceDatabase::text(row.sessionKey), row.meetStarted, row.meetEnded, row.startMs, row.scheduledStartMs,
              row.scheduledEndMs, row.createdMs, row.updatedMs, ServiceDatabase::text(row.createdBy)},
             &ok);
    if (!ok)
        return std::nullopt;
    return row;
}

std::optional<BoardRow> BoardStore::byId(const QString& id) const
{
    return one(QStringLiteral("id = ?"), id);
}

std::optional<BoardRow> BoardStore::bySessionKey(const QString& key) const
{
    // Boards that are not meets may be stored with an empty key, so an empty search is turned away
    // before it reaches the table.
    if (key.isEmpty())
        return std::nullopt;
    return one(QStringLiteral("session_key = ? AND is_meet = 1"), key);
}

// The condition is pasted into the statement as text, so it must be a fixed string with exactly
// one placeholder. Anything that comes from outside belongs in value, which is bound.
std::optional<BoardRow> BoardStore::one(const QString& where, const QVariant& value) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT %1 FROM boards WHERE %2").arg(QLatin1String(kColumns), where), {value});
    if (!q.next())
        return std::nullopt;
    return readBoard(q);
}

bool BoardStore::update(const BoardRow& row)
{
    // Writes each column listed here from the row, so start from a freshly read one or newer
    // values are overwritten. Sequence, meet flag, session key and creation data are left as they
    // were. True means that the statement ran, even if no board has this id.
    bool ok = false;
    m_db.run(QStringLiteral("UPDATE boards SET name = ?, is_private = ?, owner_id = ?, meet_started = ?, meet_ended = ?,"
                            " start_ms = ?, scheduled_start_ms = ?, scheduled_end_ms = ?, updated_ms = ?, deleted = ? WHERE id = ?"),
             {ServiceDatabase::text(row.name), row.isPrivate, ServiceDatabase::text(row.ownerId), row.meetStarted, row.meetEnded,
              row.startMs, row.scheduledStartMs, row.scheduledEndMs, row.updatedMs, row.deleted, row.id},
             &ok);
    return ok;
}

void BoardStore::touch(const QString& boardId, qint64 atMs)
{
    // The time only moves forward: with 500 stored, a touch at 300 leaves 500 and one at 700
    // stores 700.
    m_db.run(QStringLiteral("UPDATE boards SET updated_ms = MAX(updated_ms, ?) WHERE id = ?"), {atMs, boardId});
}

QList<MemberRow> BoardStore::members(const QString& boardId) const
{
    // The comparison with the owner yields 1 or 0, so descending order puts the owner on top. The
    // join also means that members of a board without a row in boards are not returned.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT m.board_id, m.user_id, m.status, m.access_type, m.unread, m.joined"
                                             " FROM board_members m JOIN boards b ON b.id = m.board_id WHERE m.board_id = ?"
                                             " ORDER BY (m.user_id = b.owner_id) DESC, m.joined"),
                              {boardId});
    QList<MemberRow> out;
    while (q.next())
        out.append(readMember(q));
    return out;
}

std::optional<MemberRow> BoardStore::member(const QString& boardId, const QString& userId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, user_id, status, access_type, unread, joined FROM board_members"
                                             " WHERE board_id = ? AND user_id = ?"),
                              {boardId, userId});
    if (!q.next())
        return std::nullopt;
    return readMember(q);
}

QStringList BoardStore::memberIds(const QString& boardId) const
{
    QStringList out;
    for (const MemberRow& m : members(boardId))
        out.append(m.userId);
    return out;
}

bool BoardStore::addMember(const QString& boardId, const QString& userId, int status, int accessType)
{
    bool ok = false;
    // joined is a counter within the board, not a time: the first member gets 1, and later ones
    // get the highest present value plus one. The board id is therefore bound a second time for
    // the subquery.
    m_db.run(QStringLiteral("INSERT INTO board_members (board_id, user_id, status, access_type, joined)"
                            " VALUES (?, ?, ?, ?, (SELECT COALESCE(MAX(joined), 0) + 1 FROM board_members WHERE board_id = ?))"),
             {boardId, userId, status, accessType, boardId}, &ok);
    return ok;
}

bool BoardStore::setStatus(const QString& boardId, const QString& userId, int status)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE board_members SET status = ? WHERE board_id = ? AND user_id = ?"),
                              {status, boardId, userId}, &ok);
    // An update that matches no row still succeeds as a statement, so the row count is what tells
    // the caller that this user is not in the board. The other member changes below use the same
    // test.
    return ok && q.numRowsAffected() > 0;
}

bool BoardStore::setAccessType(const QString& boardId, const QString& userId, int accessType)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE board_members SET access_type = ? WHERE board_id = ? AND user_id = ?"),
                              {accessType, boardId, userId}, &ok);
    return ok && q.numRowsAffected() > 0;
}

bool BoardStore::removeMember(const QString& boardId, const QString& userId)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("DELETE FROM board_members WHERE board_id = ? AND user_id = ?"), {boardId, userId}, &ok);
    return ok && q.numRowsAffected() > 0;
}

void BoardStore::bumpUnread(const QString& boardId, const QString& exceptUserId)
{
    // The excluded id must not be NULL: user_id <> NULL is never true, and nobody's counter would
    // rise. An empty id excludes nobody.
    m_db.run(QStringLiteral("UPDATE board_members SET unread = unread + 1 WHERE board_id = ? AND user_id <> ?"),
             {boardId, ServiceDatabase::text(exceptUserId)});
}

bool BoardStore::clearUnread(const QString& boardId, const QString& userId)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE board_members SET unread = 0 WHERE board_id = ? AND user_id = ?"),
                              {boardId, userId}, &ok);
    return ok && q.numRowsAffected() > 0;
}

QStringList BoardStore::listedBoardIdsOf(const QString& userId) const
{
    // The two flag tests repeat BoardRow::listed() in SQL, here and in the paged version below. A
    // change to that rule has to be made in all three places.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT b.id FROM boards b JOIN board_members m ON m.board_id = b.id"
                                             " WHERE m.user_id = ? AND b.deleted = 0 AND b.meet_ended = 0 ORDER BY b.sequence"),
                              {userId});
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

QStringList BoardStore::listedBoardIdsOf(const QString& userId, const QString& afterId, int limit) const
{
    // The caller passes the last id of the previous page. With boards B1, B2, B3 and a limit of 2,
    // an empty afterId gives B1 and B2, then B2 gives B3. Going on from an id instead of an offset
    // means that boards added or removed between pages do not shift the rest.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT m.board_id FROM board_members m JOIN boards b ON b.id = m.board_id"
                                             " WHERE m.user_id = ? AND m.board_id > ? AND b.deleted = 0 AND b.meet_ended = 0"
                                             " ORDER BY m.board_id LIMIT ?"),
                              {userId, ServiceDatabase::text(afterId), limit});
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

QStringList BoardStore::privateBoardIdsWith(const QString& userId) const
{
    // No order is asked for, so callers must not rely on one.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT b.id FROM boards b JOIN board_members m ON m.board_id = b.id"
                                             " WHERE m.user_id = ? AND b.is_private = 1 AND b.deleted = 0 AND b.meet_ended = 0"),
                              {userId});
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}
