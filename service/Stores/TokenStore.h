#pragma once
// Session tokens and one-time single-sign-on tokens. Only their SHA-256 is
// stored, so the database alone signs nobody in.
#include <QString>

#include <optional>

class ServiceDatabase;

class TokenStore {
public:
    explicit TokenStore(ServiceDatabase& db);

    QString issueSession(const QString& userId, const QString& app);
    // The user of a live session token, or empty.
    std::optional<QString> sessionUser(const QString& token) const;
    bool revokeSession(const QString& token);
    int revokeSessionsOfUser(const QString& userId);

    QString issueSingleSignOn(const QString& userId, qint64 lifetimeMs);
    // True once per token, for its user, before it expires.
    bool consumeSingleSignOn(const QString& userId, const QString& token);

    static QString newToken();
    static QString digest(const QString& token);

private:
    ServiceDatabase& m_db;
};
