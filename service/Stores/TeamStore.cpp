/*
 * Keeps teams and their memberships in two tables and hands teams out as JSON objects. Both team
 * lookups extend one shared SELECT and turn its rows into objects through one reader, so a team
 * looks the same from either. Membership is written one row at a time, and create uses that same
 * path for its first members after the team row is in.
 */
#include "service/Stores/TeamStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {
// The column order is what readTeam indexes by. The count has its own alias, so in teamsOf, where
// the join keeps only the asking user's row, a team of five still reports 5 and not 1.
const char* kTeamSelect = "SELECT t.id, t.name, (SELECT COUNT(*) FROM team_members c WHERE c.team_id = t.id) FROM teams t";

QJsonObject readTeam(const ServiceQuery& q)
{
    QJsonObject o;
    o.insert(QLatin1String("id"), q.value(0).toString());
    o.insert(QLatin1String("name"), q.value(1).toString());
    o.insert(QLatin1String("members_count"), q.value(2).toInt());
    return o;
}
}

TeamStore::TeamStore(ServiceDatabase& db)
    : m_db(db)
{
}

QString TeamStore::create(const QString& name, const QStringList& memberIds)
{
    // The mask keeps 48 random bits, so the id is "T" and at most 12 hex digits; leading zeros are
    // not padded.
    const QString id = QStringLiteral("T") + QString::number(QRandomGenerator::system()->generate64() & 0xffffffffffffULL, 16);
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO teams (id, name, created_ms) VALUES (?, ?, ?)"),
             {id, ServiceDatabase::text(name), QDateTime::currentMSecsSinceEpoch()}, &ok);
    if (!ok)
        return {};
    for (const QString& userId : memberIds)
        addMember(id, userId);
    return id;
}

bool TeamStore::addMember(const QString& teamId, const QString& userId)
{
    bool ok = false;
    // OR IGNORE skips a row that breaks a uniqueness constraint without raising an error, so such
    // a repeat still counts as success.
    m_db.run(QStringLiteral("INSERT OR IGNORE INTO team_members (team_id, user_id) VALUES (?, ?)"), {teamId, userId}, &ok);
    return ok;
}

QStringList TeamStore::memberIds(const QString& teamId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT user_id FROM team_members WHERE team_id = ?"), {teamId});
    QStringList out;
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

QList<QJsonObject> TeamStore::teamsOf(const QString& userId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("%1 JOIN team_members m ON m.team_id = t.id WHERE m.user_id = ? ORDER BY t.name")
                                  .arg(QLatin1String(kTeamSelect)),
                              {userId});
    QList<QJsonObject> out;
    while (q.next())
        out.append(readTeam(q));
    return out;
}

QJsonObject TeamStore::team(const QString& teamId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("%1 WHERE t.id = ?").arg(QLatin1String(kTeamSelect)), {teamId});
    // An unknown id gives an empty object.
    return q.next() ? readTeam(q) : QJsonObject();
}

QStringList TeamStore::teamNamesOf(const QString& userId) const
{
    QStringList out;
    for (const QJsonObject& t : teamsOf(userId))
        out.append(t.value(QLatin1String("name")).toString());
    return out;
}
