/*
 * Holds one callback and polls the source until it reports a limit other than 0. Asking checks at
 * once, so the timer starts only when the callback is still waiting afterwards.
 */
#include "Transfer/PZUploadLimitWaiter.h"

#include "Agent/PZAgentInformation.h"

PZUploadLimitWaiter::PZUploadLimitWaiter(Source source, QObject* parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : Source([] { return quint64(0); }))
{
    m_poll.setInterval(kPollMs);
    connect(&m_poll, &QTimer::timeout, this, &PZUploadLimitWaiter::check);
}

PZUploadLimitWaiter::PZUploadLimitWaiter(const PZAgentInformation* information, QObject* parent)
    : PZUploadLimitWaiter(Source([information] { return information ? information->getUserCap() : 0; }), parent)
{
}

void PZUploadLimitWaiter::whenKnown(std::function<void(quint64)> then)
{
    m_then = std::move(then);
    check();
    if (m_then)
        m_poll.start();
}

void PZUploadLimitWaiter::cancel()
{
    m_poll.stop();
    m_then = {};
}

void PZUploadLimitWaiter::check()
{
    const quint64 limit = m_source();
    if (limit == 0 || !m_then)
        return;
    m_poll.stop();
    // Moved out and cleared before the call, so a callback that calls whenKnown again does not
    // have its new request wiped.
    auto then = std::move(m_then);
    m_then = {};
    then(limit);
}
