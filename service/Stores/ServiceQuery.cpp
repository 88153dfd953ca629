/*
 * Lets a caller read a statement the same way whether it is owned here or lent by the cache, and
 * hands a lent one back on destruction.
 */
#include "service/Stores/ServiceQuery.h"

#include <utility>

ServiceQuery::ServiceQuery(QSqlQuery own)
    : m_own(std::move(own))
    , m_query(&m_own)
{
}

ServiceQuery::ServiceQuery(QSqlQuery* kept, bool* busy)
    : m_query(kept)
    , m_busy(busy)
{
}

// m_query must follow m_own to its new address, and the busy mark moves along so that only one
// object releases the statement.
ServiceQuery::ServiceQuery(ServiceQuery&& other) noexcept
    : m_own(std::move(other.m_own))
    , m_query(other.m_query == &other.m_own ? &m_own : other.m_query)
    , m_busy(std::exchange(other.m_busy, nullptr))
{
    other.m_query = &other.m_own;
}

ServiceQuery::~ServiceQuery()
{
    if (!m_busy)
        return;
    m_query->finish();
    *m_busy = false;
}
