/*
 * Passes a result view's questions to the forwarder with itself as the asker; once forgetForwarder
 * has cleared the pointer, each call does nothing.
 */
#include "WebHost/Host/PZWebHostSearchSource.h"

#include "WebHost/Host/PZWebHostSearchForwarder.h"

PZWebHostSearchSource::PZWebHostSearchSource(PZWebHostSearchForwarder* forwarder)
    : m_forwarder(forwarder)
{
}

PZWebHostSearchSource::~PZWebHostSearchSource()
{
    // Drops the open questions, so no late answer is led to this source.
    if (m_forwarder)
        m_forwarder->forget(this);
}

void PZWebHostSearchSource::match(const QString& key)
{
    if (m_forwarder)
        m_forwarder->forwardMatch(this, key);
}

void PZWebHostSearchSource::searchBinders(const QString& key, qint32 start, qint32 size)
{
    if (m_forwarder)
        m_forwarder->forwardBinderSearch(this, key, start, size);
}

void PZWebHostSearchSource::searchInBinder(const CUserBoardPtr& board, const QString& key)
{
    // A null board asks nothing, and no answer follows.
    if (m_forwarder && board)
        m_forwarder->forwardBinderSearchIn(this, board->getBoardId(), key);
}

void PZWebHostSearchSource::cancel()
{
    if (m_forwarder)
        m_forwarder->forget(this);
}
