/*
 * Stores posted comments and recognises a repeated one by its user and client uuid. A posting
 * takes two steps: add() inserts the row and returns its id, then setFeedSequence() records the
 * feed entry made for it. When the same comment comes again, add() returns the first row's id and
 * feed sequence instead of inserting.
 */
#include "service/Stores/CommentStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QJsonObject>

CommentStore::CommentStore(ServiceDatabase& db)
    : m_db(db)
{
}

std::optional<CommentStore::Added> CommentStore::add(const QString& boardId, const QString& userId, const QString& text,
                                                     const QString& clientUuid, bool offline, qint64 mediaLength)
{
    // A comment without a uuid cannot be recognised again, so it is inserted each time. The board
    // is not part of the match: the same user and uuid count as a repeat even when sent to another
    // board.
    if (!clientUuid.isEmpty()) {
        ServiceQuery q = m_db.run(QStringLiteral("SELECT id, feed_sequence FROM comments WHERE user_id = ? AND client_uuid = ?"),
                                  {userId, clientUuid});
        if (q.next())
            return Added{q.value(0).toLongLong(), true, q.value(1).toLongLong()};
    }
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("INSERT INTO comments (board_id, user_id, text, client_uuid, offline, media_length, created_ms)"
                                             " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                              {boardId, userId, ServiceDatabase::text(text), ServiceDatabase::text(clientUuid), offline, mediaLength,
                               QDateTime::currentMSecsSinceEpoch()},
                              &ok);
    if (!ok)
        return std::nullopt;
    // The feed sequence is 0 here because the feed entry is not known yet; a repeat returns the
    // number stored later by setFeedSequence().
    return Added{q.lastInsertId().toLongLong(), false, 0};
}

void CommentStore::setFeedSequence(qint64 commentId, qint64 feedSequence)
{
    m_db.run(QStringLiteral("UPDATE comments SET feed_sequence = ? WHERE id = ?"), {feedSequence, commentId});
}

QJsonArray CommentStore::list(const QString& userId, const QString& boardId) const
{
    // Each filter is bound twice, once to test for empty and once to compare. With user U and an
    // empty board, the board half is true for each row and U's comments from all boards come back,
    // oldest first.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT board_id, user_id, text, client_uuid, offline, media_length, feed_sequence, created_ms"
                                             " FROM comments WHERE (? = '' OR user_id = ?) AND (? = '' OR board_id = ?) ORDER BY id"),
                              {ServiceDatabase::text(userId), ServiceDatabase::text(userId), ServiceDatabase::text(boardId),
                               ServiceDatabase::text(boardId)});
    QJsonArray out;
    while (q.next()) {
        QJsonObject o;
        o.insert(QLatin1String("board_id"), q.value(0).toString());
        o.insert(QLatin1String("user_id"), q.value(1).toString());
        o.insert(QLatin1String("text"), q.value(2).toString());
        o.insert(QLatin1String("uuid"), q.value(3).toString());
        o.insert(QLatin1String("offline"), q.value(4).toBool());
        o.insert(QLatin1String("media_length"), q.value(5).toLongLong());
        o.insert(QLatin1String("feed_sequence"), q.value(6).toLongLong());
        o.insert(QLatin1String("created_ms"), q.value(7).toLongLong());
        out.append(o);
    }
    return out;
}
