/*
 * Fills a folder through chained setters; build() copies both fields, so later setter calls leave
 * folders already built unchanged.
 */
#include "SDK/AgentFolder.h"

AgentFolder::Builder& AgentFolder::Builder::setName(const QString& name)
{
    m_name = name;
    return *this;
}

AgentFolder::Builder& AgentFolder::Builder::setPath(const QString& path)
{
    m_path = path;
    return *this;
}

AgentFolder AgentFolder::Builder::build() const
{
    AgentFolder folder;
    folder.m_name = m_name;
    folder.m_path = m_path;
    return folder;
}
