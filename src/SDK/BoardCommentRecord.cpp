/*
 * Collects the client UUID and resource path through chained setters; build() copies them into a
 * new record, and a field that was not set stays a null QString.
 */
#include "SDK/BoardCommentRecord.h"

BoardCommentRecord::Builder& BoardCommentRecord::Builder::setClientUuid(const QString& uuid)
{
    m_clientUuid = uuid;
    return *this;
}

BoardCommentRecord::Builder& BoardCommentRecord::Builder::setResourcePath(const QString& path)
{
    m_resourcePath = path;
    return *this;
}

BoardCommentRecord BoardCommentRecord::Builder::build() const
{
    BoardCommentRecord record;
    record.m_clientUuid = m_clientUuid;
    record.m_resourcePath = m_resourcePath;
    return record;
}
