#include "service/Stores/ServiceDatabase.h"

#include "service/Wire/ServiceLog.h"

#include <QSqlError>
#include <QStringList>
#include <QUuid>

namespace {
// One entry per schema version; never edit an entry once released, add one.
const QList<QStringList>& migrations()
{
    // The position in the list is the version a step starts from: entry 0 takes a new file from
    // version 0 to 1, and entry 5 takes version 5 to 6. Order within an entry counts too, since a
    // table must exist before its index. An entry that has run on a file is not run there again,
    // so a change made to it would reach new files only, and two files with the same version
    // number would have different tables. The list is built on the first call and shared
    // afterwards.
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
        // Binders, chats and meets with their members, feeds, comments, pages,
        // to-dos, contacts, teams, presence, meet rosters and per-user records.
        {
            QStringLiteral("CREATE TABLE boards ("
                           " id TEXT PRIMARY KEY,"
                           " sequence INTEGER NOT NULL UNIQUE,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " is_private INTEGER NOT NULL DEFAULT 0,"
                           " is_meet INTEGER NOT NULL DEFAULT 0,"
                           " owner_id TEXT NOT NULL DEFAULT '',"
                           " session_key TEXT NOT NULL DEFAULT '',"
                           " meet_started INTEGER NOT NULL DEFAULT 0,"
                           " meet_ended INTEGER NOT NULL DEFAULT 0,"
                           " start_ms INTEGER NOT NULL DEFAULT 0,"
                           " scheduled_start_ms INTEGER NOT NULL DEFAULT 0,"
                           " scheduled_end_ms INTEGER NOT NULL DEFAULT 0,"
                           " created_ms INTEGER NOT NULL,"
                           " updated_ms INTEGER NOT NULL,"
                           " created_by TEXT NOT NULL DEFAULT '',"
                           " deleted INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE INDEX boards_by_session_key ON boards(session_key)"),
            QStringLiteral("CREATE TABLE board_members ("
                           " board_id TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL,"
                           " status INTEGER NOT NULL DEFAULT 0,"
                           " access_type INTEGER NOT NULL DEFAULT 200,"
                           " unread INTEGER NOT NULL DEFAULT 0,"
                           " joined INTEGER NOT NULL,"
                           " PRIMARY KEY (board_id, user_id))"),
            QStringLiteral("CREATE INDEX board_members_by_user ON board_members(user_id)"),
            QStringLiteral("CREATE TABLE feeds ("
                           " board_id TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,"
                           " sequence INTEGER NOT NULL,"
                           " type INTEGER NOT NULL,"
                           " actor_id TEXT NOT NULL DEFAULT '',"
                           " at_ms INTEGER NOT NULL,"
                           " detail TEXT NOT NULL DEFAULT '{}',"
                           " PRIMARY KEY (board_id, sequence))"),
            QStringLiteral("CREATE TABLE comments ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " board_id TEXT NOT NULL,"
                           " user_id TEXT NOT NULL,"
                           " text TEXT NOT NULL DEFAULT '',"
                           " client_uuid TEXT NOT NULL DEFAULT '',"
                           " offline INTEGER NOT NULL DEFAULT 0,"
                           " media_length INTEGER NOT NULL DEFAULT 0,"
                           " feed_sequence INTEGER NOT NULL DEFAULT 0,"
                           " created_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE UNIQUE INDEX comments_once ON comments(user_id, client_uuid) WHERE client_uuid <> ''"),
            QStringLiteral("CREATE TABLE pages ("
                           " board_id TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,"
                           " sequence INTEGER NOT NULL,"
                           " type INTEGER NOT NULL DEFAULT 10,"
                           " is_group INTEGER NOT NULL DEFAULT 0,"
                           " group_sequence INTEGER NOT NULL DEFAULT 0,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " original_name TEXT NOT NULL DEFAULT '',"
                           " width INTEGER NOT NULL DEFAULT 0,"
                           " height INTEGER NOT NULL DEFAULT 0,"
                           " media_length INTEGER NOT NULL DEFAULT 0,"
                           " size INTEGER NOT NULL DEFAULT 0,"
                           " comment TEXT NOT NULL DEFAULT '',"
                           " file_ref TEXT NOT NULL DEFAULT '',"
                           " thumbnail_ref TEXT NOT NULL DEFAULT '',"
                           " added_by TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (board_id, sequence))"),
            QStringLiteral("CREATE TABLE todos ("
                           " board_id TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,"
                           " sequence INTEGER NOT NULL,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " completed INTEGER NOT NULL DEFAULT 0,"
                           " assignee_id TEXT NOT NULL DEFAULT '',"
                           " created_by TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL,"
                           " PRIMARY KEY (board_id, sequence))"),
            QStringLiteral("CREATE TABLE contacts ("
                           " owner_id TEXT NOT NULL,"
                           " id TEXT NOT NULL,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " email TEXT NOT NULL DEFAULT '',"
                           " division TEXT NOT NULL DEFAULT '',"
                           " department TEXT NOT NULL DEFAULT '',"
                           " PRIMARY KEY (owner_id, id))"),
            QStringLiteral("CREATE TABLE teams ("
                           " id TEXT PRIMARY KEY,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE TABLE team_members ("
                           " team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL,"
                           " PRIMARY KEY (team_id, user_id))"),
            QStringLiteral("CREATE INDEX team_members_by_user ON team_members(user_id)"),
            QStringLiteral("CREATE TABLE presence ("
                           " user_id TEXT PRIMARY KEY,"
                           " online INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE roster ("
                           " roster_id TEXT PRIMARY KEY,"
                           " board_id TEXT NOT NULL REFERENCES boards(id) ON DELETE CASCADE,"
                           " user_id TEXT NOT NULL,"
                           " device TEXT NOT NULL DEFAULT '',"
                           " entered_ms INTEGER NOT NULL,"
                           " left_ms INTEGER NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE TABLE board_records ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " board_id TEXT NOT NULL,"
                           " user_id TEXT NOT NULL,"
                           " kind TEXT NOT NULL,"
                           " at_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX board_records_by_user ON board_records(user_id, kind)"),
        },
        // Uploaded pages and files, and which stored files are pictures; the bytes
        // are in the content store by digest.
        {
            QStringLiteral("CREATE TABLE uploads ("
                           " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " board_id TEXT NOT NULL,"
                           " user_id TEXT NOT NULL,"
                           " kind TEXT NOT NULL,"
                           " type INTEGER NOT NULL DEFAULT 50,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " size INTEGER NOT NULL DEFAULT 0,"
                           " comment TEXT NOT NULL DEFAULT '',"
                           " width INTEGER NOT NULL DEFAULT 0,"
                           " height INTEGER NOT NULL DEFAULT 0,"
                           " media_length INTEGER NOT NULL DEFAULT 0,"
                           " sha256 TEXT NOT NULL,"
                           " thumbnail_sha256 TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX uploads_by_board ON uploads(board_id)"),
            QStringLiteral("CREATE TABLE pictures ("
                           " sha256 TEXT PRIMARY KEY,"
                           " mime_type TEXT NOT NULL DEFAULT '',"
                           " created_ms INTEGER NOT NULL)"),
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
        {
            // A user's binders read by the global search without touching the member rows.
            QStringLiteral("CREATE INDEX board_members_by_user_board ON board_members(user_id, board_id)"),
        },
        {
            // Proofs that a device signed in to an account before: its sign-ins go ahead of guesses.
            QStringLiteral("CREATE TABLE device_proofs ("
                           " token_hash TEXT PRIMARY KEY,"
                           " user_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,"
                           " issued_ms INTEGER NOT NULL,"
                           " used_ms INTEGER NOT NULL)"),
            QStringLiteral("CREATE INDEX device_proofs_by_user ON device_proofs(user_id, used_ms)"),
        },
    };
    return steps;
}
}

// Qt keeps its connections under names for the whole process, and adding one under a name in use
// replaces the earlier one. The random part lets several ServiceDatabase objects live side by
// side.
ServiceDatabase::ServiceDatabase()
    : m_connectionName(QStringLiteral("ravelo-service-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// The order matters: kept statements first, then the connection, then the handle, then the name. A
// ServiceQuery reading a kept statement points into m_statements, so none may be used after this.
ServiceDatabase::~ServiceDatabase()
{
    // Finalised before the connection goes.
    m_statements.clear();
    if (m_db.isValid())
        m_db.close();
    // Qt warns when a connection is removed while a QSqlDatabase still refers to it, so the member
    // lets go first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

int ServiceDatabase::latestSchemaVersion()
{
    // Follows from the list, so adding an entry raises the version without another number to
    // change.
    return int(migrations().size());
}

// On false the database must not be used, even though the connection itself may be open: the
// schema may be behind or unknown.
bool ServiceDatabase::open(const QString& filePath, QString* error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(filePath);
    if (!m_db.open()) {
        if (error)
            *error = m_db.lastError().text();
        return false;
    }
    // These run before migrate because SQLite ignores a change of foreign_keys inside a
    // transaction. The setting belongs to the connection, not the file, so it is needed at every
    // open; without it the ON DELETE CASCADE rules of the schema would do nothing.
    runOnce(QStringLiteral("PRAGMA foreign_keys = ON"));
    runOnce(QStringLiteral("PRAGMA journal_mode = WAL"));
    // With WAL this keeps the file sound on a crash without a sync per write.
    runOnce(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // In milliseconds: a statement that finds the file locked by another connection keeps trying
    // for up to five seconds before it fails.
    runOnce(QStringLiteral("PRAGMA busy_timeout = 5000"));
    return migrate(error);
}

// user_version is a number SQLite keeps in the file itself and is 0 in a new one, so an empty
// database needs no special case. -1 stands for a failed read, which migrate refuses.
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
    // A higher number than the list knows means the file has had steps this code lacks. With six
    // entries, a file at 7 is refused and left as it is.
    if (current < 0 || current > latestSchemaVersion()) {
        if (error)
            *error = QStringLiteral("unknown schema version %1").arg(current);
        return false;
    }
    // A file at version 4 runs entries 4 and 5 and ends at 6; one already at 6 skips the loop.
    for (int version = current; version < latestSchemaVersion(); ++version) {
        // One transaction for each version: its tables and its new number are stored together or
        // not at all. If entry 5 fails, the file stays at version 5 with entry 4 in place, and the
        // next open goes on from there.
        if (!transaction())
            return false;
        for (const QString& sql : migrations().at(version)) {
            if (!runOnce(sql)) {
                if (error)
                    *error = m_db.lastError().text();
                rollback();
                return false;
            }
        }
        // A pragma takes no bound value; the number is ours, not outside input.
        if (!runOnce(QStringLiteral("PRAGMA user_version = %1").arg(version + 1)) || !commit()) {
            rollback();
            return false;
        }
    }
    return true;
}

bool ServiceDatabase::runOnce(const QString& sql)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    ServiceLog::write(QStringLiteral("database: %1").arg(q.lastError().text()));
    return false;
}

// Turning it off sends later runs past the kept statements, as statementFor then gives none.
void ServiceDatabase::setKeepsStatements(bool keep)
{
    m_keep = keep;
    // Busy ones stay because a ServiceQuery still holds pointers to their query and flag; removing
    // them would leave those pointers dangling.
    if (!keep)
        m_statements.removeIf([](const auto& it) { return !it.value()->busy; });
}

// Finds or prepares the kept statement for this exact SQL text. Null is no error: it tells run to
// use a query of its own, because keeping is off, the statement is being read, there is no room,
// or the SQL does not prepare. The text is the key, so values belong in placeholders; written into
// the SQL they would make a new entry for each value.
ServiceDatabase::Statement* ServiceDatabase::statementFor(const QString& sql)
{
    if (!m_keep)
        return nullptr;
    auto it = m_statements.find(sql);
    // Running a statement again resets it and would end the reading under way, so the same SQL run
    // inside a loop over its own rows gets a separate query.
    if (it != m_statements.end())
        return it.value()->busy ? nullptr : it.value().get();
    if (m_statements.size() >= kMaxKeptStatements) {
        // The least recently run of those not being read makes room.
        auto oldest = m_statements.end();
        // Of entries with lastUse 12, 9 and 7, where 7 is busy, the one with 9 goes. The whole map
        // is walked, but only when a new text meets a full map.
        for (auto at = m_statements.begin(); at != m_statements.end(); ++at) {
            if (!at.value()->busy && (oldest == m_statements.end() || at.value()->lastUse < oldest.value()->lastUse))
                oldest = at;
        }
        // All kept statements are being read, so the limit holds and the new one is not kept.
        if (oldest == m_statements.end())
            return nullptr;
        m_statements.erase(oldest);
    }
    // Held by shared pointer, so the statement keeps its address when the map moves its entries.
    // run relies on that: it hands out pointers to the query and the busy flag inside.
    auto statement = std::make_shared<Statement>(QSqlQuery(m_db));
    // Rows are read once, in order: nothing of them needs keeping.
    statement->query.setForwardOnly(true);
    // A statement that does not prepare is not kept; the caller's run says why.
    if (!statement->query.prepare(sql))
        return nullptr;
    return m_statements.insert(sql, std::move(statement)).value().get();
}

// The way the stores reach the database. values fill the question marks from left to right, so
// their order is that of the SQL. `ok` may be null; it tells a failed statement from one that
// worked and has no rows, which matters most for writes.
ServiceQuery ServiceDatabase::run(const QString& sql, std::initializer_list<QVariant> values, bool* ok)
{
    Statement* kept = statementFor(sql);
    QSqlQuery own;
    if (!kept) {
        own = QSqlQuery(m_db);
        own.setForwardOnly(true);
    }
    QSqlQuery& q = kept ? kept->query : own;
    // A kept statement was prepared in statementFor. One that failed there is prepared once more
    // here, so that its error is in q for the log.
    bool done = kept || q.prepare(sql);
    if (done) {
        // Positions count from 0. On a kept statement each bound value takes the place of the one
        // from the run before.
        int at = 0;
        for (const QVariant& v : values)
            q.bindValue(at++, v);
        done = q.exec();
    }
    // Only the database's error text is logged, not the bound values, which can hold personal data
    // or hashes.
    if (!done)
        ServiceLog::write(QStringLiteral("database: %1").arg(q.lastError().text()));
    if (ok)
        *ok = done;
    // The caller's ServiceQuery takes over the separate query, so it depends on no entry of the
    // map.
    if (!kept)
        return ServiceQuery(std::move(own));
    // Set even when exec failed, since the returned ServiceQuery points at the statement in that
    // case too. Until the flag is cleared the entry is neither reused nor dropped.
    kept->busy = true;
    // A plain count of runs, not a clock: the smaller the number, the longer ago the statement was
    // last run.
    kept->lastUse = ++m_uses;
    return ServiceQuery(&kept->query, &kept->busy);
}

// Transactions do not nest: SQLite refuses a second begin while one is open, so the result has to
// be checked before writing.
bool ServiceDatabase::transaction()
{
    return m_db.transaction();
}

// On false nothing may be taken as stored; the transaction can still be open and needs a rollback,
// as in migrate.
bool ServiceDatabase::commit()
{
    return m_db.commit();
}

// Undoes everything since transaction(), table changes and user_version included, which is what
// lets migrate give up halfway through a step.
void ServiceDatabase::rollback()
{
    m_db.rollback();
}
