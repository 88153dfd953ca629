#include "service/Modules/WebTokens.h"

#include "service/Stores/TokenStore.h"

QString WebTokens::issue(const QString& userId, const QString& sessionToken, qint64 nowMs)
{
    m_tokens.removeIf([nowMs](const QHash<QString, Entry>::iterator& it) { return it->expiresMs <= nowMs; });
    while (m_tokens.size() >= kMaxHeld) {
        auto oldest = m_tokens.begin();
        for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it)
            if (it->expiresMs < oldest->expiresMs)
                oldest = it;
        m_tokens.erase(oldest);
    }
    const QString token = TokenStore::newToken();
    m_tokens.insert(token, Entry{Held{userId, sessionToken}, nowMs + kLifetimeMs});
    return token;
}

std::optional<WebTokens::Held> WebTokens::find(const QString& token, qint64 nowMs) const
{
    const auto it = m_tokens.constFind(token);
    if (it == m_tokens.constEnd() || it->expiresMs <= nowMs)
        return std::nullopt;
    return it->held;
}
