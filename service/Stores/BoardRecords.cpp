/*
 * Appends what users did to boards as rows and returns them as JSON, and keeps an online flag per
 * user in a second table. Each call goes straight to the database, and a failed write is not
 * reported to the caller.
 */
#include "service/Stores/BoardRecords.h"

#include "service/Stores/ServiceDatabase.h"

#include <QJsonObject>

BoardRecords::BoardRecords(ServiceDatabase& db)
    : m_db(db)
{
}

void BoardRecords::add(const QString& boardId, const QString& userId, const QString& kind, qint64 atMs)
{
    m_db.run(QStringLiteral("INSERT INTO board_records (board_id, user_id, kind, at_ms) VALUES (?, ?, ?, ?)"),
             {boardId, userId, kind, atMs});
}

QJsonArray BoardRecords::list(const QString& userId, const QString& kind) const
{
    // The kind is bound twice: once to test for "no filter", once to compare. It must arrive as ''
    // and not NULL, because NULL = '' is not true in SQL and no row would match.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, kind, at_ms FROM board_records WHERE user_id = ? AND (? = '' OR kind = ?)"
                                             " ORDER BY id"),
                              {userId, ServiceDatabase::text(kind), ServiceDatabase::text(kind)});
    QJsonArray out;
    while (q.next()) {
        QJsonObject o;
        o.insert(QLatin1String("board_id"), q.value(0).toString());
        o.insert(QLatin1String("kind"), q.value(1).toString());
        o.insert(QLatin1String("at_ms"), q.value(2).toLongLong());
        out.append(o);
    }
    return out;
}

void BoardRecords::setOnline(const QString& userId, bool online)
{
    m_db.run(QStringLiteral("INSERT OR REPLACE INTO presence (user_id, online) VALUES (?, ?)"), {userId, online});
}

bool BoardRecords::isOnline(const QString& userId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT online FROM presence WHERE user_id = ?"), {userId});
    // A user without a presence row counts as offline.
    return q.next() && q.value(0).toBool();
}
