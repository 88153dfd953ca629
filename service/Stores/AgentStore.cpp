#include "service/Stores/AgentStore.h"

#include "service/Stores/AccountStore.h"
#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;

QByteArray newSalt()
{
    QByteArray out(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(out.data()), kSaltBytes / int(sizeof(quint32)));
    return out;
}

// Null salt and hash for "no code".
std::pair<QVariant, QVariant> hashed(const QString& passcode)
{
    if (passcode.isEmpty())
        return {QVariant(QMetaType(QMetaType::QByteArray)), QVariant(QMetaType(QMetaType::QByteArray))};
    const QByteArray salt = newSalt();
    return {salt, AccountStore::hashPassword(passcode, salt, kIterations)};
}

bool changed(ServiceQuery& q, bool ok)
{
    return ok && q.numRowsAffected() > 0;
}
}

AgentStore::AgentStore(ServiceDatabase& db)
    : m_db(db)
{
}

bool AgentStore::registerAgent(const QString& userId, const QString& uniqueId, const QString& name, qint32 osType,
                               const QString& passcode, bool* created)
{
    *created = false;
    if (find(userId, uniqueId))
        return true;
    const auto [salt, hash] = hashed(passcode);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO agents (user_id, unique_id, name, os_type, passcode_salt, passcode_hash, registered_ms, updated_ms)"
                            " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {userId, uniqueId, ServiceDatabase::text(name), osType, salt, hash, now, now}, &ok);
    *created = ok;
    return ok;
}

std::optional<AgentStore::Agent> AgentStore::find(const QString& userId, const QString& uniqueId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT name, os_type, passcode_hash IS NOT NULL FROM agents WHERE user_id = ? AND unique_id = ?"),
                              {userId, uniqueId});
    if (!q.next())
        return std::nullopt;
    return Agent{userId, uniqueId, q.value(0).toString(), q.value(1).toInt(), q.value(2).toBool()};
}

bool AgentStore::setName(const QString& userId, const QString& uniqueId, const QString& name)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE agents SET name = ?, updated_ms = ? WHERE user_id = ? AND unique_id = ?"),
                              {ServiceDatabase::text(name), QDateTime::currentMSecsSinceEpoch(), userId, uniqueId}, &ok);
    return changed(q, ok);
}

bool AgentStore::setOsType(const QString& userId, const QString& uniqueId, qint32 osType)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE agents SET os_type = ? WHERE user_id = ? AND unique_id = ?"),
                              {osType, userId, uniqueId}, &ok);
    return changed(q, ok);
}

bool AgentStore::setPasscode(const QString& userId, const QString& uniqueId, const QString& passcode)
{
    const auto [salt, hash] = hashed(passcode);
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE agents SET passcode_salt = ?, passcode_hash = ?, updated_ms = ? WHERE user_id = ? AND unique_id = ?"),
                              {salt, hash, QDateTime::currentMSecsSinceEpoch(), userId, uniqueId}, &ok);
    return changed(q, ok);
}

bool AgentStore::passcodeMatches(const QString& userId, const QString& uniqueId, const QString& passcode) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT passcode_salt, passcode_hash FROM agents WHERE user_id = ? AND unique_id = ?"),
                              {userId, uniqueId});
    if (!q.next())
        return false;
    const QByteArray salt = q.value(0).toByteArray();
    const QByteArray stored = q.value(1).toByteArray();
    if (q.value(1).isNull())
        return passcode.isEmpty();
    if (passcode.isEmpty())
        return false;
    const QByteArray given = AccountStore::hashPassword(passcode, salt, kIterations);
    unsigned char diff = given.size() == stored.size() ? 0 : 1;
    for (qsizetype i = 0; i < std::min(given.size(), stored.size()); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ stored[i]);
    return diff == 0;
}

bool AgentStore::remove(const QString& userId, const QString& uniqueId)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("DELETE FROM agents WHERE user_id = ? AND unique_id = ?"), {userId, uniqueId}, &ok);
    return changed(q, ok);
}

QList<AgentStore::Agent> AgentStore::agentsOf(const QString& userId) const
{
    QList<Agent> out;
    ServiceQuery q = m_db.run(QStringLiteral("SELECT unique_id, name, os_type, passcode_hash IS NOT NULL FROM agents WHERE user_id = ? ORDER BY registered_ms, unique_id"),
                              {userId});
    while (q.next())
        out.append({userId, q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toBool()});
    return out;
}
