/*
 * Keeps crash reports as files in one folder with a row for each in the database, and limits their
 * number, total size and age. An upload is written to temporaryPath(), then add() hashes it,
 * renames it and inserts its row. Pruning runs at start and after each add that gets as far as the
 * insert.
 */
#include "service/Stores/CrashReportStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QUuid>

CrashReportStore::CrashReportStore(ServiceDatabase& db, const QString& folder, Limits limits)
    : m_db(db)
    , m_folder(folder)
    , m_limits(limits)
{
    QDir().mkpath(m_folder);
    prune();
}

// The temporary file lies in the same folder as the stored reports, so add() can rename it instead
// of copying it.
QString CrashReportStore::temporaryPath() const
{
    return QDir(m_folder).filePath(QStringLiteral(".incoming-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
}

bool CrashReportStore::add(const QString& temporaryPath, const QString& clientFileName, const QString& app)
{
    QFile file(temporaryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(&file);
    const qint64 size = file.size();
    file.close();
    const QString storedAs = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".crash");
    // The file is moved before its row is inserted, and removed again if the insert fails, so a
    // row is not added for a file that never arrived.
    if (!QFile::rename(temporaryPath, QDir(m_folder).filePath(storedAs)))
        return false;
    bool ok = false;
    // Only the last part of the client's file name is kept, as a label; the name on disk is the
    // generated one.
    m_db.run(QStringLiteral("INSERT INTO crash_reports (file_name, stored_as, size, md5, app, received_ms) VALUES (?, ?, ?, ?, ?, ?)"),
             {QFileInfo(clientFileName).fileName().left(255), storedAs, size, QString::fromLatin1(md5.result().toHex()),
              ServiceDatabase::text(app.left(200)), QDateTime::currentMSecsSinceEpoch()},
             &ok);
    if (!ok)
        QFile::remove(QDir(m_folder).filePath(storedAs));
    prune();
    return ok;
}

void CrashReportStore::prune()
{
    const qint64 oldest = QDateTime::currentMSecsSinceEpoch() - kMaxAgeMs;
    QList<QPair<qint64, QString>> gone;
    {
        // The inner block ends the query before the deletes start. Rows come newest first, and the
        // first is kept whatever its size or age.
        ServiceQuery q = m_db.run(QStringLiteral("SELECT id, stored_as, size, received_ms FROM crash_reports ORDER BY id DESC"));
        int kept = 0;
        qint64 bytes = 0;
        while (q.next()) {
            // Dropped reports count towards the total too. With a limit of 100 bytes and sizes 60,
            // 50, 30 from the newest, the sums are 60, 110 and 140: only the first stays, although
            // 60 + 30 would fit.
            bytes += q.value(2).toLongLong();
            if (kept > 0 && (kept >= m_limits.reports || bytes > m_limits.bytes || q.value(3).toLongLong() < oldest)) {
                gone.append({q.value(0).toLongLong(), q.value(1).toString()});
                continue;
            }
            ++kept;
        }
    }
    for (const auto& [id, storedAs] : std::as_const(gone)) {
        bool ok = false;
        m_db.run(QStringLiteral("DELETE FROM crash_reports WHERE id = ?"), {id}, &ok);
        // Stored names are ours (a UUID); a row's file goes only with its row.
        if (ok)
            QFile::remove(QDir(m_folder).filePath(storedAs));
    }
}

QJsonArray CrashReportStore::list() const
{
    QJsonArray out;
    ServiceQuery q = m_db.run(QStringLiteral("SELECT file_name, size, md5, app, received_ms FROM crash_reports ORDER BY id"));
    while (q.next()) {
        QJsonObject o;
        o.insert(QLatin1String("file_name"), q.value(0).toString());
        o.insert(QLatin1String("size"), q.value(1).toDouble());
        o.insert(QLatin1String("md5"), q.value(2).toString());
        o.insert(QLatin1String("app"), q.value(3).toString());
        o.insert(QLatin1String("received_ms"), q.value(4).toDouble());
        out.append(o);
    }
    return out;
}
