#include "service/ServiceDatabase.h"

#include "service/ServiceLog.h"

#include <QSqlError>
#include <QStringList>
#include <QUuid>

namespace {
// One entry per schema version; never edit an entry once released, add one.
const QList<QStringList>& migrations()
{
    static const QList<QStringList> steps = {
        {
            QStringLiteral("CREATE TABLE accounts ("
                           " id TEXT PRIMARY KEY,"
                           " email TEXT NOT NULL UNIQUE COLLATE NOCASE,"
                           " first_name TEXT NOT NULL DEFAULT '',"
                           " last_name TEXT NOT NULL DEFAULT '',"
                           " password_salt BLOB,"
                           " password_hash BLOB,"
                           " password_iterations INTEGER NOT NULL DEFAULT 0,"
                           " disabled INTEGER NOT NULL DEFAULT 0,"
                           " max_body_size INTEGER NOT NULL DEFAULT 100000000,"
                           " picture TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE sessions ("
                           " token_hash TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                           " app TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL,"
                           " revoked INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX sessions_by_user ON sessions(user_id)"),
            QStringLiteral("CREATE TABLE sso_tokens ("
                           " token_hash TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                           " expires_ms INTEGER NOT NULL,"
                           " used INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE crash_reports ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " file_name TEXT NOT NULL,"
                           " stored_as TEXT NOT NULL,"
                           " size INTEGER NOT NULL,"
                           " md5 TEXT NOT NULL,"
                           " app TEXT NOT NULL DEFAULT '',"
                           " received_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE connection_events ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " user_id TEXT NOT NULL DEFAULT '',"
                           " kind TEXT NOT NULL,"
                           " at_ms INTEGER NOT NULL)"),
        },
        {
            QStringLiteral("CREATE TABLE agents ("
                           " user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                           " unique_id TEXT NOT NULL,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " os_type INTEGER NOT NULL DEFAULT 0,"
                           " passcode_salt BLOB,"
                           " passcode_hash BLOB,"
                           " registered_ms INTEGER NOT NULL,"
                           " updated_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (user_id, unique_id))"),
        },
    };
    return steps;
}
}

ServiceDatabase::ServiceDatabase()
    : m_connectionName(QStringLiteral("ravelo-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ServiceDatabase::~ServiceDatabase()
{
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

int ServiceDatabase::latestSchemaVersion()
{
    return int(migrations().size());
}

bool ServiceDatabase::open(const QString& filePath, QString* error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(filePath);
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    run(QStringLiteral("PRAGMA foreign_keys = ON"));
    run(QStringLiteral("PRAGMA journal_mode = WAL"));
    run(QStringLiteral("PRAGMA busy_timeout = 5000"));
    return migrate(error);
}

int ServiceDatabase::schemaVersion() const
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool ServiceDatabase::migrate(QString* error)
{
    const int current = schemaVersion();
    if (current < 0 || current > latestSchemaVersion()) {
        if (error)
            *error = QStringLiteral("unknown schema version %1").arg(current);
        return false;
    }
    for (int version = current; version < latestSchemaVersion(); ++version) {
        if (!transaction())
            return false;
        for (const QString& sql : migrations().at(version)) {
            bool ok = false;
            run(sql, {}, &ok);
            if (!ok) {
                if (error)
                    *error = m_db.lastError().text();
                rollback();
                return false;
            }
        }
        // A pragma takes no bound value; the number is ours, not outside input.
        bool ok = false;
        run(QStringLiteral("PRAGMA user_version = %1").arg(version + 1), {}, &ok);
        if (!ok || !commit()) {
            rollback();
            return false;
        }
    }
    return true;
}

QSqlQuery ServiceDatabase::run(const QString& sql, std::initializer_list<QVariant> values, bool* ok)
{
    QSqlQuery q(m_db);
    bool done = q.prepare(sql);
    if (done) {
        for (const QVariant& v : values)
            q.addBindValue(v);
        done = q.exec();
    }
    if (!done)
        ServiceLog::write(QStringLiteral("database: %1").arg(q.lastError().text()));
    if (ok)
        *ok = done;
    return q;
}

bool ServiceDatabase::transaction()
{
    return m_db.transaction();
}

bool ServiceDatabase::commit()
{
    return m_db.commit();
}

void ServiceDatabase::rollback()
{
    m_db.rollback();
}
