/*
 * Works on a copy: "a", "b" plus "a" gives "b", "a"; a maximum below 1 still keeps the new query.
 */
#include "Popup/PZSearchRecents.h"

QStringList PZSearchRecents::adding(const QStringList& recents, const QString& query, int maximum)
{
    if (query.isEmpty())
        return recents;
    QStringList result = recents;
    result.removeAll(query);
    result.append(query);
    while (result.size() > qMax(maximum, 1))
        result.removeFirst();
    return result;
}
