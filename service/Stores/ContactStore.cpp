/*
 * Keeps contacts per owner and converts them to JSON. Owner and contact id together name a row, so
 * two users can hold the same contact id with different details. A put() replaces the whole
 * contact and does not merge fields.
 */
#include "service/Stores/ContactStore.h"

#include "service/Stores/ServiceDatabase.h"

QJsonObject ContactRow::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), id);
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("email"), email);
    o.insert(QLatin1String("division"), division);
    o.insert(QLatin1String("department"), department);
    return o;
}

ContactStore::ContactStore(ServiceDatabase& db)
    : m_db(db)
{
}

bool ContactStore::put(const QString& ownerId, const ContactRow& c, bool* created)
{
    // The lookup has to come before the write, since INSERT OR REPLACE does not tell an added row
    // from a replaced one. The flag is set even if the write then fails, so it means something
    // only when put() returns true.
    const bool isNew = !contact(ownerId, c.id);
    if (created)
        *created = isNew;
    using D = ServiceDatabase;
    bool ok = false;
    m_db.run(QStringLiteral("INSERT OR REPLACE INTO contacts (owner_id, id, name, email, division, department) VALUES (?, ?, ?, ?, ?, ?)"),
             {ownerId, c.id, D::text(c.name), D::text(c.email), D::text(c.division), D::text(c.department)}, &ok);
    return ok;
}

std::optional<ContactRow> ContactStore::contact(const QString& ownerId, const QString& id) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT id, name, email, division, department FROM contacts WHERE owner_id = ? AND id = ?"),
                              {ownerId, id});
    if (!q.next())
        return std::nullopt;
    // The values fill ContactRow by position, so the selected columns must follow the order of its
    // fields; list() depends on the same order.
    return ContactRow{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()};
}

bool ContactStore::remove(const QString& ownerId, const QString& id)
{
    bool ok = false;
    ServiceQuery q = m_db.run(QStringLiteral("DELETE FROM contacts WHERE owner_id = ? AND id = ?"), {ownerId, id}, &ok);
    // False covers both a failed statement and a contact that was not there.
    return ok && q.numRowsAffected() > 0;
}

QList<ContactRow> ContactStore::list(const QString& ownerId) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT id, name, email, division, department FROM contacts WHERE owner_id = ? ORDER BY name"),
                              {ownerId});
    QList<ContactRow> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()});
    return out;
}
