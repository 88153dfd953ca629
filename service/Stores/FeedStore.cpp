/*
 * Stores and reads the feeds of a binder through the shared ServiceDatabase. add picks the next
 * number, inserts the row and hands back what it stored, so a caller can pass it on without
 * reading again; last and list turn rows back into FeedRow through readFeed.
 */
#include "service/Stores/FeedStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QJsonDocument>

namespace {
// Reads by position, so the SELECTs in last and list must keep this column order. Detail text that
// does not parse as a JSON object gives an empty one.
FeedRow readFeed(const ServiceQuery& q)
{
    FeedRow f;
    f.boardId = q.value(0).toString();
    f.sequence = q.value(1).toLongLong();
    f.type = q.value(2).toInt();
    f.actorId = q.value(3).toString();
    f.atMs = q.value(4).toLongLong();
    f.detail = QJsonDocument::fromJson(q.value(5).toByteArray()).object();
    return f;
}
}

FeedStore::FeedStore(ServiceDatabase& db)
    : m_db(db)
{
}

std::optional<FeedRow> FeedStore::add(const QString& boardId, int type, const QString& actorId, const QJsonObject& detail, qint64 atMs)
{
    // The next number is the binder's highest plus one: 1 with no feeds, 8 after 7.
    ServiceQuery seq = m_db.run(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) + 1 FROM feeds WHERE board_id = ?"), {boardId});
    FeedRow f;
    f.boardId = boardId;
    f.sequence = seq.next() ? seq.value(0).toLongLong() : 1;
    f.type = type;
    f.actorId = actorId;
    f.atMs = atMs;
    f.detail = detail;
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO feeds (board_id, sequence, type, actor_id, at_ms, detail) VALUES (?, ?, ?, ?, ?, ?)"),
             {boardId, f.sequence, type, ServiceDatabase::text(actorId), atMs,
              QString::fromUtf8(QJsonDocument(detail).toJson(QJsonDocument::Compact))},
             &ok);
    // A number already taken breaks the primary key (board_id, sequence) and ends here too.
    if (!ok)
        return std::nullopt;
    return f;
}

std::optional<FeedRow> FeedStore::last(const QString& boardId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, sequence, type, actor_id, at_ms, detail FROM feeds WHERE board_id = ?"
                                             " ORDER BY sequence DESC LIMIT 1"),
                              {boardId});
    if (!q.next())
        return std::nullopt;
    return readFeed(q);
}

QList<FeedRow> FeedStore::list(const QString& boardId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, sequence, type, actor_id, at_ms, detail FROM feeds WHERE board_id = ?"
                                             " ORDER BY sequence"),
                              {boardId});
    QList<FeedRow> out;
    while (q.next())
        out.append(readFeed(q));
    return out;
}
