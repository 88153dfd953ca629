/*
 * Fills an ObjectFeedRecord step by step: the setters store into the builder and return it for
 * chaining, and build() copies the result out.
 */
#include "SDK/ObjectFeedRecord.h"

ObjectFeedRecord::Builder& ObjectFeedRecord::Builder::setBoard(const BoardRecord& board)
{
    m_board = board;
    return *this;
}

ObjectFeedRecord::Builder& ObjectFeedRecord::Builder::setActor(const UserRecord& actor)
{
    m_actor = actor;
    return *this;
}

ObjectFeedRecord::Builder& ObjectFeedRecord::Builder::setCreatedTime(quint64 milliseconds)
{
    m_createdTime = milliseconds;
    return *this;
}

ObjectFeedRecord::Builder& ObjectFeedRecord::Builder::setUpdatedTime(quint64 milliseconds)
{
    m_updatedTime = milliseconds;
    return *this;
}

ObjectFeedRecord::Builder& ObjectFeedRecord::Builder::setTimestamp(quint64 milliseconds)
{
    m_timestamp = milliseconds;
    return *this;
}

ObjectFeedRecord::Builder& ObjectFeedRecord::Builder::setType(qint32 type)
{
    m_type = type;
    return *this;
}

// Copies instead of moving, so the builder keeps its values and can build again, for example after
// changing only the type. Fields that were not set keep their defaults: 0 for times and type.
ObjectFeedRecord ObjectFeedRecord::Builder::build() const
{
    ObjectFeedRecord record;
    record.m_board = m_board;
    record.m_actor = m_actor;
    record.m_createdTime = m_createdTime;
    record.m_updatedTime = m_updatedTime;
    record.m_timestamp = m_timestamp;
    record.m_type = m_type;
    return record;
}
