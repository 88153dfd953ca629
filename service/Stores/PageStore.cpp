/*
 * Keeps the page rows of binders and numbers them. addPage chooses the sequence itself and returns
 * it, and that number with the binder's id is what page looks up later. Writing and reading share
 * one column list, which ties the INSERT, both SELECTs and readPage together.
 */
#include "service/Stores/PageStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>

namespace {
// The order is binding: addPage binds its values in it and readPage reads positions 0 to 15 from
// it. A new column needs a placeholder, a bound value and a read at the same place.
const char* kColumns = "board_id, sequence, type, is_group, group_sequence, name, original_name, width, height, media_length,"
                       " size, comment, file_ref, thumbnail_ref, added_by, created_ms";

PageRow readPage(const ServiceQuery& q)
{
    PageRow p;
    p.boardId = q.value(0).toString();
    p.sequence = q.value(1).toLongLong();
    p.type = q.value(2).toInt();
    p.isGroup = q.value(3).toBool();
    p.groupSequence = q.value(4).toLongLong();
    p.name = q.value(5).toString();
    p.originalName = q.value(6).toString();
    p.width = q.value(7).toLongLong();
    p.height = q.value(8).toLongLong();
    p.mediaLength = q.value(9).toLongLong();
    p.size = q.value(10).toLongLong();
    p.comment = q.value(11).toString();
    p.fileRef = q.value(12).toString();
    p.thumbnailRef = q.value(13).toString();
    p.addedBy = q.value(14).toString();
    p.createdMs = q.value(15).toLongLong();
    return p;
}
}

PageStore::PageStore(ServiceDatabase& db)
    : m_db(db)
{
}

// Whatever page.sequence holds is ignored. Numbers start at 1, which leaves 0 free to mean
// failure.
qint64 PageStore::addPage(const PageRow& page)
{
    if (page.boardId.isEmpty())
        return 0;
    // Groups and the pages inside them draw from the same count: after a group numbered 4, its
    // first page may become 5 with groupSequence 4.
    ServiceQuery seq = m_db.run(QStringLiteral("SELECT COALESCE(MAX(sequence), 0) + 1 FROM pages WHERE board_id = ?"), {page.boardId});
    const qint64 sequence = seq.next() ? seq.value(0).toLongLong() : 1;
    using D = ServiceDatabase;
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO pages (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(QLatin1String(kColumns)),
             {page.boardId, sequence, page.type, page.isGroup, page.groupSequence, D::text(page.name), D::text(page.originalName),
              page.width, page.height, page.mediaLength, page.size, D::text(page.comment), D::text(page.fileRef),
              D::text(page.thumbnailRef), D::text(page.addedBy),
              page.createdMs ? page.createdMs : QDateTime::currentMSecsSinceEpoch()},
             &ok);
    // The number counts only once the row is in; a refused insert gives 0.
    return ok ? sequence : 0;
}

std::optional<PageRow> PageStore::page(const QString& boardId, qint64 sequence) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT %1 FROM pages WHERE board_id = ? AND sequence = ?").arg(QLatin1String(kColumns)),
                              {boardId, sequence});
    if (!q.next())
        return std::nullopt;
    return readPage(q);
}

QList<PageRow> PageStore::list(const QString& boardId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT %1 FROM pages WHERE board_id = ? ORDER BY sequence").arg(QLatin1String(kColumns)),
                              {boardId});
    QList<PageRow> out;
    while (q.next())
        out.append(readPage(q));
    return out;
}
