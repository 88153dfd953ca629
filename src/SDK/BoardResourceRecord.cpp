/*
 * Fills a resource's name and sequence through chained setters, where a repeated call replaces the
 * earlier value, then copies both into a record.
 */
#include "SDK/BoardResourceRecord.h"

BoardResourceRecord::Builder& BoardResourceRecord::Builder::setName(const QString& name)
{
    m_name = name;
    return *this;
}

BoardResourceRecord::Builder& BoardResourceRecord::Builder::setSequence(qint64 sequence)
{
    m_sequence = sequence;
    return *this;
}

BoardResourceRecord BoardResourceRecord::Builder::build() const
{
    BoardResourceRecord record;
    record.m_name = m_name;
    record.m_sequence = m_sequence;
    return record;
}
