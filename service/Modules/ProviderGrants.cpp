/*
 * Keeps clients, codes and tokens in three hash tables. Codes and tokens are stored under their
 * digests, so the plain value is only in the caller's hands, and a lookup digests what it is
 * given. Lifetimes are checked at lookup.
 */
#include "service/Modules/ProviderGrants.h"

#include "service/Stores/TokenStore.h"

#include <QDateTime>

namespace {
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}
}

QString ProviderGrants::key(const QString& provider, const QString& clientId)
{
    // The line break keeps pairs apart that would otherwise join to the same text, such as "ab"
    // with "c" and "a" with "bc".
    return provider + u'\n' + clientId;
}

void ProviderGrants::registerClient(const QString& provider, const QString& clientId, const Client& client)
{
    // Registering the same pair again replaces the earlier secret and redirect address.
    m_clients.insert(key(provider, clientId), client);
}

std::optional<ProviderGrants::Client> ProviderGrants::client(const QString& provider, const QString& clientId) const
{
    const auto it = m_clients.constFind(key(provider, clientId));
    if (it == m_clients.constEnd())
        return std::nullopt;
    return *it;
}

QString ProviderGrants::issueCode(const QString& provider, const QString& clientId, const QString& redirectURI,
                                  const QString& userId)
{
    const QString code = TokenStore::newToken();
    m_codes.insert(TokenStore::digest(code), Code{provider, clientId, redirectURI, userId, now() + kCodeLifetimeMs});
    return code;
}

std::optional<QString> ProviderGrants::redeemCode(const QString& provider, const QString& clientId,
                                                  const QString& redirectURI, const QString& code)
{
    const auto it = m_codes.find(TokenStore::digest(code));
    if (it == m_codes.end())
        return std::nullopt;
    // Copied first, because erasing ends the iterator. The erase comes before the checks so that a
    // failed try cannot be repeated with the right values.
    const Code c = *it;
    m_codes.erase(it);
    if (c.provider != provider || c.clientId != clientId || c.redirectURI != redirectURI || c.expiresMs < now())
        return std::nullopt;
    return c.userId;
}

QString ProviderGrants::issueToken(const QString& provider, const QString& userId)
{
    const QString token = TokenStore::newToken();
    m_tokens.insert(TokenStore::digest(token), Token{provider, userId, now() + kTokenLifetimeMs});
    return token;
}

std::optional<QString> ProviderGrants::tokenUser(const QString& provider, const QString& token) const
{
    const auto it = m_tokens.constFind(TokenStore::digest(token));
    // Unlike a code, a token is not spent by looking it up; it works until its time has passed.
    if (it == m_tokens.constEnd() || it->provider != provider || it->expiresMs < now())
        return std::nullopt;
    return it->userId;
}
