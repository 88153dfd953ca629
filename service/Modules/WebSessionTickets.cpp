#include "service/Modules/WebSessionTickets.h"

#include "service/Stores/TokenStore.h"

QString WebSessionTickets::issue(const QString& userId, const QString& token, qint64 nowMs)
{
    dropExpired(nowMs);
    while (m_tickets.size() >= kMaxHeld) {
        auto oldest = m_tickets.begin();
        for (auto it = m_tickets.begin(); it != m_tickets.end(); ++it)
            if (it->expiresMs < oldest->expiresMs)
                oldest = it;
        m_tickets.erase(oldest);
    }
    const QString ticket = TokenStore::newToken();
    m_tickets.insert(ticket, Entry{Held{userId, token}, nowMs + kLifetimeMs});
    return ticket;
}

std::optional<WebSessionTickets::Held> WebSessionTickets::take(const QString& ticket, qint64 nowMs)
{
    const auto it = m_tickets.constFind(ticket);
    if (it == m_tickets.constEnd())
        return std::nullopt;
    const Entry entry = *it;
    m_tickets.erase(it);
    if (entry.expiresMs <= nowMs)
        return std::nullopt;
    return entry.held;
}

void WebSessionTickets::dropExpired(qint64 nowMs)
{
    m_tickets.removeIf([nowMs](const QHash<QString, Entry>::iterator& it) { return it->expiresMs <= nowMs; });
}
