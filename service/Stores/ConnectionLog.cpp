/*
 * Appends connection events stamped with the current time and lists one user's events in the order
 * they were recorded.
 */
#include "service/Stores/ConnectionLog.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QJsonObject>

ConnectionLog::ConnectionLog(ServiceDatabase& db)
    : m_db(db)
{
}

void ConnectionLog::record(const QString& userId, const QString& kind)
{
    m_db.run(QStringLiteral("INSERT INTO connection_events (user_id, kind, at_ms) VALUES (?, ?, ?)"),
             {ServiceDatabase::text(userId), kind, QDateTime::currentMSecsSinceEpoch()});
}

QJsonArray ConnectionLog::list(const QString& userId) const
{
    QJsonArray out;
    ServiceQuery q = m_db.run(QStringLiteral("SELECT kind, at_ms FROM connection_events WHERE user_id = ? ORDER BY id"), {userId});
    while (q.next()) {
        QJsonObject o;
        o.insert(QLatin1String("kind"), q.value(0).toString());
        // JSON numbers are doubles. Millisecond times lie far below 2^53, so they pass through
        // without losing precision.
        o.insert(QLatin1String("at_ms"), q.value(1).toDouble());
        out.append(o);
    }
    return out;
}
