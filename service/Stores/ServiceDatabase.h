#pragma once
// The service's SQLite file: opened once, migrated to the newest schema.
// Every statement binds its values; no outside text is ever pasted into SQL.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <initializer_list>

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

    // Prepares and runs `sql` with positional values; the query is returned for reading.
    QSqlQuery run(const QString& sql, std::initializer_list<QVariant> values = {}, bool* ok = nullptr);
    // Qt binds a null QString as SQL NULL; text columns want ''.
    static QVariant text(const QString& value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }
    bool transaction();
    bool commit();
    void rollback();

private:
    bool migrate(QString* error);

    QString m_connectionName;
    QSqlDatabase m_db;
};
