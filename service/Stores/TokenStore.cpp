/*
 * Issues and checks three kinds of random token: sessions, single sign-on tokens and device
 * proofs. Each issue method returns the plain token once and stores its digest, and each later
 * lookup hashes the token it is given and compares digests. Sessions last until revoked, single
 * sign-on tokens until used or expired, and device proofs until unused for too long or pushed out
 * by newer ones.
 */
#include "service/Stores/TokenStore.h"

#include "service/Stores/ServiceDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

TokenStore::TokenStore(ServiceDatabase& db)
    : m_db(db)
{
}

QString TokenStore::newToken()
{
    // Eight 32-bit words are 256 random bits, written as 64 hex digits.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

QString TokenStore::digest(const QString& token)
{
    // Unsalted, so that one token always gives the same digest and can be found by equality in
    // SQL.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString TokenStore::issueSession(const QString& userId, const QString& app)
{
    const QString token = newToken();
    bool ok = false;
    // The app text is cut to its first 200 characters before it is stored.
    m_db.run(QStringLiteral("INSERT INTO sessions (token_hash, user_id, app, created_ms) VALUES (?, ?, ?, ?)"),
             {digest(token), userId, ServiceDatabase::text(app.left(200)), QDateTime::currentMSecsSinceEpoch()}, &ok);
    return ok ? token : QString();
}

std::optional<QString> TokenStore::sessionUser(const QString& token) const
{
    if (token.isEmpty())
        return std::nullopt;
    ServiceQuery q = m_db.run(QStringLiteral("SELECT user_id FROM sessions WHERE token_hash = ? AND revoked = 0"), {digest(token)});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool TokenStore::revokeSession(const QString& token)
{
    // Without a condition on revoked, a session revoked earlier still matches and gives true;
    // false means no such token is stored.
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE token_hash = ?"), {digest(token)});
    return q.numRowsAffected() > 0;
}

int TokenStore::revokeSessionsOfUser(const QString& userId)
{
    // Here sessions already revoked are left out, so the result counts just those ended by this
    // call.
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE sessions SET revoked = 1 WHERE user_id = ? AND revoked = 0"), {userId});
    return q.numRowsAffected();
}

QString TokenStore::issueSingleSignOn(const QString& userId, qint64 lifetimeMs)
{
    const QString token = newToken();
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO sso_tokens (token_hash, user_id, expires_ms) VALUES (?, ?, ?)"),
             {digest(token), userId, QDateTime::currentMSecsSinceEpoch() + lifetimeMs}, &ok);
    return ok ? token : QString();
}

bool TokenStore::consumeSingleSignOn(const QString& userId, const QString& token)
{
    if (userId.isEmpty() || token.isEmpty())
        return false;
    // Checking and marking happen in one statement, so of two attempts with one token the second
    // finds used = 1 and changes no row. A token issued at 1000 with a lifetime of 500 still works
    // at 1499 and is refused at 1500.
    ServiceQuery q = m_db.run(QStringLiteral("UPDATE sso_tokens SET used = 1 WHERE token_hash = ? AND user_id = ? AND used = 0 AND expires_ms > ?"),
                              {digest(token), userId, QDateTime::currentMSecsSinceEpoch()});
    return q.numRowsAffected() == 1;
}

QString TokenStore::issueDeviceProof(const QString& userId, qint64 nowMs)
{
    const QString token = newToken();
    bool ok = false;
    // The first use is set to the time of issue, so a new proof ranks by its age among used ones
    // in the pruning below.
    m_db.run(QStringLiteral("INSERT INTO device_proofs (token_hash, user_id, issued_ms, used_ms) VALUES (?, ?, ?, ?)"),
             {digest(token), userId, nowMs, nowMs}, &ok);
    if (!ok)
        return QString();
    // Keeps the user's 16 most recently used proofs: issuing a 17th deletes the one unused the
    // longest.
    m_db.run(QStringLiteral("DELETE FROM device_proofs WHERE user_id = ? AND token_hash NOT IN"
                            " (SELECT token_hash FROM device_proofs WHERE user_id = ? ORDER BY used_ms DESC LIMIT ?)"),
             {userId, userId, qint64(kDeviceProofsPerUser)});
    return token;
}

bool TokenStore::isDeviceProofOf(const QString& token, const QString& userId, qint64 nowMs) const
{
    if (token.isEmpty() || userId.isEmpty())
        return false;
    // The limit slides with use: a proof last used exactly 180 days ago is refused, one used a
    // millisecond later passes. This check does not renew it; deviceProofUsed does.
    ServiceQuery q = m_db.run(QStringLiteral("SELECT 1 FROM device_proofs WHERE token_hash = ? AND user_id = ? AND used_ms > ?"),
                              {digest(token), userId, nowMs - kDeviceProofLifetimeMs});
    return q.next();
}

void TokenStore::deviceProofUsed(const QString& token, qint64 nowMs)
{
    m_db.run(QStringLiteral("UPDATE device_proofs SET used_ms = ? WHERE token_hash = ?"), {nowMs, digest(token)});
}
