/*
 * Records uploads and answers who may read the stored bytes behind them. A row goes in through
 * add, which lets the database number it, and comes back through one reader tied to a shared
 * column list. The JSON for a page is built by the row itself, and the full listing extends that
 * object with the bookkeeping fields. Reading rights are decided in SQL from the uploads and from
 * the pages of the user's boards.
 */
#include "service/Stores/UploadStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>

namespace {
// fromQuery reads these by position, so the order here and its indexes 0 to 13 must change
// together.
const char* kColumns = "id, board_id, user_id, kind, type, name, size, comment, width, height, media_length, sha256, thumbnail_sha256, created_ms";

UploadRow fromQuery(const ServiceQuery& q)
{
    UploadRow r;
    r.id = q.value(0).toLongLong();
    r.boardId = q.value(1).toString();
    r.userId = q.value(2).toString();
    r.kind = q.value(3).toString();
    r.type = q.value(4).toInt();
    r.name = q.value(5).toString();
    r.size = q.value(6).toLongLong();
    r.comment = q.value(7).toString();
    r.width = q.value(8).toLongLong();
    r.height = q.value(9).toLongLong();
    r.mediaLength = q.value(10).toLongLong();
    r.sha256 = q.value(11).toString();
    r.thumbnailSha256 = q.value(12).toString();
    r.createdMs = q.value(13).toLongLong();
    return r;
}
}

QJsonObject UploadRow::pageJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("board_id"), boardId);
    o.insert(QLatin1String("type"), type);
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("original_name"), name);
    // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53.
    o.insert(QLatin1String("width"), double(width));
    o.insert(QLatin1String("height"), double(height));
    o.insert(QLatin1String("media_length"), double(mediaLength));
    o.insert(QLatin1String("size"), double(size));
    o.insert(QLatin1String("comment"), comment);
    o.insert(QLatin1String("url"), QStringLiteral("/files/") + sha256);
    // Without a thumbnail the key is left out, so a reader never gets a path that lacks its
    // digest.
    if (!thumbnailSha256.isEmpty())
        o.insert(QLatin1String("thumbnail_url"), QStringLiteral("/pictures/") + thumbnailSha256);
    return o;
}

UploadStore::UploadStore(ServiceDatabase& db)
    : m_db(db)
{
}

// Takes the row by value, so that the creation time can be filled in without touching the caller's
// copy.
qint64 UploadStore::add(UploadRow row)
{
    if (row.createdMs == 0)
        row.createdMs = QDateTime::currentMSecsSinceEpoch();
    bool ok = false;
    // The id is not among the columns: whatever row.id holds is ignored and SQLite assigns one.
    ServiceQuery q = m_db.run(QStringLiteral("INSERT INTO uploads (board_id, user_id, kind, type, name, size, comment, width, height,"
                                             " media_length, sha256, thumbnail_sha256, created_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {row.boardId, row.userId, row.kind, row.type, ServiceDatabase::text(row.name), row.size,
                               ServiceDatabase::text(row.comment), row.width, row.height, row.mediaLength, row.sha256,
                               ServiceDatabase::text(row.thumbnailSha256), row.createdMs},
                              &ok);
    // The new id is read from the query that did the insert, which is why its result is kept in q.
    return ok ? q.lastInsertId().toLongLong() : 0;
}

QJsonArray UploadStore::list() const
{
    QJsonArray out;
    // The text put in for %1 is the constant column list, not a value from outside.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT %1 FROM uploads ORDER BY id").arg(QLatin1String(kColumns)));
    while (q.next()) {
        const UploadRow r = fromQuery(q);
        QJsonObject o = r.pageJson();
        // Added on top of the page object, which does not carry these fields.
        o.insert(QLatin1String("id"), double(r.id));
        o.insert(QLatin1String("user_id"), r.userId);
        o.insert(QLatin1String("kind"), r.kind);
        o.insert(QLatin1String("sha256"), r.sha256);
        o.insert(QLatin1String("thumbnail_sha256"), r.thumbnailSha256);
        o.insert(QLatin1String("created_ms"), double(r.createdMs));
        out.append(o);
    }
    return out;
}

bool UploadStore::readableBy(const QString& sha256, const QString& userId) const
{
    // The first half finds the user's own uploads, the second a page on a board the user is a
    // member of. Deleted boards and ended meets drop out of the second half only, so uploaders
    // keep access to their own files. One row is enough, hence UNION ALL, which skips removing
    // duplicates, and LIMIT 1, which covers both halves. The digest is bound four times because it
    // may be the file or the thumbnail in either half.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT 1 FROM uploads WHERE user_id = ? AND (sha256 = ? OR thumbnail_sha256 = ?)"
                                             " UNION ALL"
                                             " SELECT 1 FROM pages p JOIN board_members m ON m.board_id = p.board_id"
                                             " JOIN boards b ON b.id = p.board_id"
                                             " WHERE m.user_id = ? AND b.deleted = 0 AND b.meet_ended = 0"
                                             " AND (p.file_ref = ? OR p.thumbnail_ref = ?)"
                                             " LIMIT 1"),
                              {userId, sha256, sha256, userId, sha256, sha256});
    return q.next();
}
