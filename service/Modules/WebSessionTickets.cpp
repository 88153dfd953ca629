/*
 * Issues single-use tickets for sessions and gives the session back when one is taken. Two tables
 * describe the same tickets, by ticket and by session, so whatever removes from m_tickets must
 * also call forget().
 */
#include "service/Modules/WebSessionTickets.h"

#include "service/Stores/TokenStore.h"

QString WebSessionTickets::issue(const QString& userId, const QString& token, qint64 nowMs)
{
    dropExpired(nowMs);
    // Works on a copy, since forget() changes or erases the stored list. With 16 tickets held the
    // oldest goes, leaving room for the new one.
    for (QList<QString> held = m_ofSession.value(token); held.size() >= kMaxPerSession; held.removeFirst()) {
        m_tickets.remove(held.first());
        forget(held.first(), token);
    }
    const QString ticket = TokenStore::newToken();
    m_tickets.insert(ticket, Entry{Held{userId, token}, nowMs + kLifetimeMs});
    m_ofSession[token].append(ticket);
    return ticket;
}

std::optional<WebSessionTickets::Held> WebSessionTickets::take(const QString& ticket, qint64 nowMs)
{
    const auto it = m_tickets.constFind(ticket);
    if (it == m_tickets.constEnd())
        return std::nullopt;
    const Entry entry = *it;
    // Removed before the expiry check, so a late ticket is cleaned up too. The entry was copied
    // first because erasing invalidates the iterator.
    m_tickets.erase(it);
    forget(ticket, entry.held.token);
    if (entry.expiresMs <= nowMs)
        return std::nullopt;
    return entry.held;
}

void WebSessionTickets::dropExpired(qint64 nowMs)
{
    QList<std::pair<QString, QString>> expired;
    for (auto it = m_tickets.cbegin(); it != m_tickets.cend(); ++it)
        if (it->expiresMs <= nowMs)
            expired.append({it.key(), it->held.token});
    for (const auto& [ticket, token] : expired) {
        m_tickets.remove(ticket);
        forget(ticket, token);
    }
}

void WebSessionTickets::forget(const QString& ticket, const QString& sessionToken)
{
    const auto held = m_ofSession.find(sessionToken);
    if (held == m_ofSession.end())
        return;
    held->removeOne(ticket);
    // Empty lists are erased, or each past session would leave one behind.
    if (held->isEmpty())
        m_ofSession.erase(held);
}
