/*
 * Collects an id, resources and comments in a builder and copies them into a finished record.
 */
#include "SDK/BoardRecord.h"

BoardRecord::Builder& BoardRecord::Builder::setId(const QString& id)
{
    m_id = id;
    return *this;
}

BoardRecord::Builder& BoardRecord::Builder::addResources(const BoardResourceRecord& resource)
{
    m_resources.append(resource);
    return *this;
}

BoardRecord::Builder& BoardRecord::Builder::addComments(const BoardCommentRecord& comment)
{
    m_comments.append(comment);
    return *this;
}

BoardRecord BoardRecord::Builder::build() const
{
    // The builder keeps its own state, so it can be extended and built again afterwards.
    BoardRecord record;
    record.m_id = m_id;
    record.m_resources = m_resources;
    record.m_comments = m_comments;
    return record;
}
