/*
 * Copies the builder's id into a new record at each build().
 */
#include "SDK/UserRecord.h"

UserRecord::Builder& UserRecord::Builder::setId(const QString& id)
{
    m_id = id;
    return *this;
}

UserRecord UserRecord::Builder::build() const
{
    UserRecord record;
    record.m_id = m_id;
    return record;
}
