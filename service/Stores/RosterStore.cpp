/*
 * Keeps one row for each entry into a meet and marks it with a time when the entry ends, instead
 * of deleting it. left_ms = 0 means still present; leave, present and leaveAll all select on that,
 * while everEntered looks at ended entries too. The rosterId made by enter is what leave needs
 * later.
 */
#include "service/Stores/RosterStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QUuid>

namespace {
// Fills the fields in their declared order, so the SELECTs and RosterRow must change together.
RosterRow readRoster(const ServiceQuery& q)
{
    return RosterRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toLongLong(), q.value(5).toLongLong()};
}
}

RosterStore::RosterStore(ServiceDatabase& db)
    : m_db(db)
{
}

std::optional<RosterRow> RosterStore::enter(const QString& boardId, const QString& userId, const QString& device)
{
    // The id is R and the first 12 hex digits of a random UUID, 13 characters in all. left_ms is
    // left out of the INSERT and takes its default 0, so the entry counts as present.
    RosterRow r{QStringLiteral("R") + QUuid::createUuid().toString(QUuid::Id128).left(12), boardId, userId, device,
                QDateTime::currentMSecsSinceEpoch(), 0};
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO roster (roster_id, board_id, user_id, device, entered_ms) VALUES (?, ?, ?, ?, ?)"),
             {r.rosterId, boardId, userId, ServiceDatabase::text(device), r.enteredMs}, &ok);
    if (!ok)
        return std::nullopt;
    return r;
}

std::optional<RosterRow> RosterStore::leave(const QString& rosterId)
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT roster_id, board_id, user_id, device, entered_ms, left_ms FROM roster"
                                             " WHERE roster_id = ? AND left_ms = 0"),
                              {rosterId});
    // An unknown id and an entry that has already ended look the same here, so a second leave
    // changes nothing and keeps the first leaving time.
    if (!q.next())
        return std::nullopt;
    // Read before the UPDATE, so leftMs is still 0 in the returned row.
    RosterRow r = readRoster(q);
    m_db.run(QStringLiteral("UPDATE roster SET left_ms = ? WHERE roster_id = ?"), {QDateTime::currentMSecsSinceEpoch(), rosterId});
    return r;
}

QList<RosterRow> RosterStore::present(const QString& boardId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT roster_id, board_id, user_id, device, entered_ms, left_ms FROM roster"
                                             " WHERE board_id = ? AND left_ms = 0 ORDER BY entered_ms"),
                              {boardId});
    QList<RosterRow> out;
    while (q.next())
        out.append(readRoster(q));
    return out;
}

QList<RosterRow> RosterStore::presentOf(const QString& boardId, const QString& userId, const QString& device) const
{
    QList<RosterRow> out;
    // Filters what present found, so its order by entering time holds here as well.
    for (const RosterRow& r : present(boardId))
        if (r.userId == userId && (device.isEmpty() || r.device == device))
            out.append(r);
    return out;
}

bool RosterStore::everEntered(const QString& boardId, const QString& userId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT 1 FROM roster WHERE board_id = ? AND user_id = ? LIMIT 1"), {boardId, userId});
    return q.next();
}

void RosterStore::leaveAll(const QString& boardId)
{
    m_db.run(QStringLiteral("UPDATE roster SET left_ms = ? WHERE board_id = ? AND left_ms = 0"),
             {QDateTime::currentMSecsSinceEpoch(), boardId});
}
