#include "service/SearchStore.h"

#include "service/ServiceDatabase.h"
#include "service/TextMatch.h"

#include <algorithm>

SearchStore::SearchStore(ServiceDatabase& db)
    : m_db(db)
{
}

SearchStore::BinderPage SearchStore::bindersByName(const QString& userId, const QString& key, qint64 start, qint64 size) const
{
    // The member index finds the user's binders; each one's last feed comes from
    // the feeds' primary key, so the cost grows with the user's binders only.
    QSqlQuery q = m_db.run(QStringLiteral("SELECT b.id, b.name,"
                                          " COALESCE((SELECT f.at_ms FROM feeds f WHERE f.board_id = b.id"
                                          " ORDER BY f.sequence DESC LIMIT 1), b.updated_ms) AS activity"
                                          " FROM board_members m JOIN boards b ON b.id = m.board_id"
                                          " WHERE m.user_id = ? AND b.deleted = 0 AND b.meet_ended = 0"
                                          " ORDER BY activity DESC, b.sequence"),
                           {userId});
    const QString folded = TextMatch::fold(key);
    BinderPage page;
    while (q.next()) {
        const QString name = q.value(1).toString();
        // Plain ASCII folds to its lower case: no decomposition needed.
        const bool ascii = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!(ascii ? name.contains(folded, Qt::CaseInsensitive) : TextMatch::fold(name).contains(folded)))
            continue;
        if (page.total >= start && page.total < start + size)
            page.hits.append({q.value(0).toString(), q.value(2).toLongLong()});
        ++page.total;
    }
    return page;
}
