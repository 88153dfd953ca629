#pragma once
// Session tokens, one-time single-sign-on tokens and devices' proofs of an
// earlier sign-in. Only their SHA-256 is stored, so the database alone signs
// nobody in.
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

    // A proof, for the device a password sign-in of `userId` came from, that
    // it signed in before; the user's least recently used past
    // kDeviceProofsPerUser go.
    QString issueDeviceProof(const QString& userId, qint64 nowMs);
    // Whether `token` is a proof of `userId` used within kDeviceProofLifetimeMs.
    bool isDeviceProofOf(const QString& token, const QString& userId, qint64 nowMs) const;
    void deviceProofUsed(const QString& token, qint64 nowMs);

    static constexpr qsizetype kDeviceProofsPerUser = 16;
    static constexpr qint64 kDeviceProofLifetimeMs = qint64(180) * 24 * 60 * 60 * 1000;

    static QString newToken();
    static QString digest(const QString& token);

private:
    ServiceDatabase& m_db;
};
