#pragma once
// What the stand-in account providers remember: the client applications a test
// registered, the one-time codes of the code flow and the access tokens handed
// out. Held in memory only; a restart forgets every grant.
#include <QHash>
#include <QString>

#include <optional>

class ProviderGrants {
public:
    struct Client {
        QString secret;
        QString redirectURI;
    };

    static constexpr qint64 kCodeLifetimeMs = 5 * 60 * 1000;
    static constexpr qint64 kTokenLifetimeMs = 60 * 60 * 1000;

    void registerClient(const QString& provider, const QString& clientId, const Client& client);
    std::optional<Client> client(const QString& provider, const QString& clientId) const;

    // A one-time code for the code flow, bound to its client and redirect address.
    QString issueCode(const QString& provider, const QString& clientId, const QString& redirectURI, const QString& userId);
    // The user of a code still unused and unexpired for that client and address; the code is spent either way.
    std::optional<QString> redeemCode(const QString& provider, const QString& clientId, const QString& redirectURI,
                                      const QString& code);

    QString issueToken(const QString& provider, const QString& userId);
    // The user an unexpired token of that provider was issued for.
    std::optional<QString> tokenUser(const QString& provider, const QString& token) const;

private:
    struct Code {
        QString provider;
        QString clientId;
        QString redirectURI;
        QString userId;
        qint64 expiresMs = 0;
    };
    struct Token {
        QString provider;
        QString userId;
        qint64 expiresMs = 0;
    };
    static QString key(const QString& provider, const QString& clientId);

    QHash<QString, Client> m_clients;
    QHash<QString, Code> m_codes;    // by digest of the code
    QHash<QString, Token> m_tokens;  // by digest of the token
};
