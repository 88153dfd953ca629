/*
 * Records which digests are pictures and of what MIME type, so that a lookup by digest gives the
 * type or nothing.
 */
#include "service/Stores/PictureStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>

PictureStore::PictureStore(ServiceDatabase& db)
    : m_db(db)
{
}

bool PictureStore::add(const QString& sha256, const QByteArray& mimeType)
{
    bool ok = false;
    // sha256 is the primary key: adding a digest again replaces its type and time instead of
    // failing.
    m_db.run(QStringLiteral("INSERT OR REPLACE INTO pictures (sha256, mime_type, created_ms) VALUES (?, ?, ?)"),
             {sha256, QString::fromLatin1(mimeType), QDateTime::currentMSecsSinceEpoch()}, &ok);
    return ok;
}

QByteArray PictureStore::mimeTypeOf(const QString& sha256) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT mime_type FROM pictures WHERE sha256 = ?"), {sha256});
    return q.next() ? q.value(0).toString().toLatin1() : QByteArray();
}
