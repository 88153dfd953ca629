#include "service/Stores/SearchStore.h"

#include "service/Stores/ServiceDatabase.h"

SearchStore::SearchStore(ServiceDatabase& db)
    : m_db(db)
{
}

QList<SearchStore::Binder> SearchStore::listedBindersByActivity(const QString& userId) const
{
    // The member index finds the user's binders; each one's last feed comes from
    // the feeds' primary key, so the cost grows with the user's binders only.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT b.id, b.name,"
                                             " COALESCE((SELECT f.at_ms FROM feeds f WHERE f.board_id = b.id"
                                             " ORDER BY f.sequence DESC LIMIT 1), b.updated_ms) AS activity"
                                             " FROM board_members m JOIN boards b ON b.id = m.board_id"
                                             " WHERE m.user_id = ? AND b.deleted = 0 AND b.meet_ended = 0"
                                             " ORDER BY activity DESC, b.sequence"),
                              {userId});
    QList<Binder> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()});
    return out;
}
