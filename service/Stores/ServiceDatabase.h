#pragma once
// The service's SQLite file: opened once, migrated to the newest schema.
// Every statement binds its values; no outside text is ever pasted into SQL.
#include "service/Stores/ServiceQuery.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>

class ServiceDatabase {
public:
    ServiceDatabase();
    ~ServiceDatabase();
    ServiceDatabase(const ServiceDatabase&) = delete;
    ServiceDatabase& operator=(const ServiceDatabase&) = delete;

    // Opens (creating) the file and applies missing migrations. False on failure.
    bool open(const QString& filePath, QString* error = nullptr);
    int schemaVersion() const;
    static int latestSchemaVersion();

    // Runs `sql` with positional values; the query is returned for reading.
    // Statements stay prepared between runs, kept by their text; a statement
    // still being read when its text runs again is prepared once more beside it.
    ServiceQuery run(const QString& sql, std::initializer_list<QVariant> values = {}, bool* ok = nullptr);
    // How many statements are kept prepared (tests).
    int keptStatements() const { return int(m_statements.size()); }
    // Off: every run prepares its statement again (benchmarks compare the two).
    void setKeepsStatements(bool keep);
    static constexpr int kMaxKeptStatements = 128;
    // Qt binds a null QString as SQL NULL; text columns want ''.
    static QVariant text(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }
    bool transaction();
    bool commit();
    void rollback();

private:
    struct Statement {
        explicit Statement(QSqlQuery q)
            : query(std::move(q)) {}
        QSqlQuery query;
        bool busy = false;
        quint64 lastUse = 0;
    };
    bool migrate(QString* error);
    // A statement run once (schema steps, pragmas): not kept.
    bool runOnce(const QString& sql);
    Statement* statementFor(const QString& sql);

    QString m_connectionName;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<Statement>> m_statements;
    quint64 m_uses = 0;
    bool m_keep = true;
};
