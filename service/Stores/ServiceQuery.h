#pragma once
// One run of a statement, read row by row. A statement the database keeps
// prepared goes back to it when this ends, reset, so that it holds no read
// lock and can be bound afresh for the next run.
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

class ServiceQuery {
public:
    // A statement of its own, finalised when this ends.
    explicit ServiceQuery(QSqlQuery own);
    // A kept statement and its in-use mark, cleared when this ends.
    ServiceQuery(QSqlQuery* kept, bool* busy);
    ~ServiceQuery();
    ServiceQuery(ServiceQuery&& other) noexcept;
    ServiceQuery& operator=(ServiceQuery&&) = delete;
    ServiceQuery(const ServiceQuery&) = delete;
    ServiceQuery& operator=(const ServiceQuery&) = delete;

    bool next() { return m_query->next(); }
    QVariant value(int index) const { return m_query->value(index); }
    int numRowsAffected() const { return m_query->numRowsAffected(); }
    QVariant lastInsertId() const { return m_query->lastInsertId(); }
    QSqlError lastError() const { return m_query->lastError(); }

private:
    QSqlQuery m_own;
    QSqlQuery* m_query;
    bool* m_busy = nullptr;
};
