/*
 * Issues and looks up web tokens, at most one for each session and a bounded number for each user.
 * Three tables have to agree, so removal goes through drop(), which updates them all.
 */
#include "service/Modules/WebTokens.h"

#include "service/Stores/TokenStore.h"

QString WebTokens::issue(const QString& userId, const QString& sessionToken, qint64 nowMs)
{
    dropExpired(nowMs);
    // Dropping the old token first also moves a renewing session to the end of its user's list, so
    // the limit below ends the sessions that renewed longest ago.
    if (const auto held = m_bySession.constFind(sessionToken); held != m_bySession.constEnd())
        drop(*held);
    for (QList<QString> sessions = m_sessionsOfUser.value(userId); sessions.size() >= kMaxPerUser; sessions.removeFirst())
        drop(m_bySession.value(sessions.first()));
    const QString token = TokenStore::newToken();
    m_tokens.insert(token, Entry{Held{userId, sessionToken}, nowMs + kLifetimeMs});
    m_bySession.insert(sessionToken, token);
    m_sessionsOfUser[userId].append(sessionToken);
    return token;
}

std::optional<WebTokens::Held> WebTokens::find(const QString& token, qint64 nowMs) const
{
    // Being const, this leaves expired entries in place and checks the time itself; the next
    // issue() clears them.
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.constEnd() || it->expiresMs <= nowMs)
        return std::nullopt;
    return it->held;
}

void WebTokens::drop(const QString& token)
{
    const auto it = m_tokens.find(token);
    if (it == m_tokens.end())
        return;
    const Held held = it->held;
    m_tokens.erase(it);
    // issue() may pass a reference to the very value removed here, so token must not be used from
    // this point on.
    m_bySession.remove(held.sessionToken);
    const auto sessions = m_sessionsOfUser.find(held.userId);
    if (sessions == m_sessionsOfUser.end())
        return;
    sessions->removeOne(held.sessionToken);
    if (sessions->isEmpty())
        m_sessionsOfUser.erase(sessions);
}

void WebTokens::dropExpired(qint64 nowMs)
{
    // Collected first, because drop() erases from the table being walked.
    QList<QString> expired;
    for (auto it = m_tokens.cbegin(); it != m_tokens.cend(); ++it)
        if (it->expiresMs <= nowMs)
            expired.append(it.key());
    for (const QString& token : expired)
        drop(token);
}
