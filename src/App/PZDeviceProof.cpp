/*
 * Reads and writes one keychain entry per account. Both directions build the account name the same
 * way, and a keychain failure is logged here, not reported to the caller.
 */
#include "App/PZDeviceProof.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Keychain.h"

QString PZDeviceProof::keychainService()
{
    return QStringLiteral("ravelo");
}

QString PZDeviceProof::keychainAccount(const QString& email)
{
    // " Ann " and "ann" both give "device-proof:ann"; a changed form would no longer find proofs
    // already kept.
    return QStringLiteral("device-proof:") + email.trimmed().toCaseFolded();
}

QString PZDeviceProof::read(const QString& email)
{
    QString error;
    const std::optional<QString> kept = Keychain::password(keychainService(), keychainAccount(email), &error);
    if (!error.isEmpty())
        PZ_LOG_ERROR("keychain: %@", error);
    return kept.value_or(QString());
}

void PZDeviceProof::keep(const QString& email, const QString& proof)
{
    if (proof.isEmpty())
        return;
    QString error;
    if (!Keychain::setPassword(keychainService(), keychainAccount(email), proof, &error))
        PZ_LOG_ERROR("keychain: %@", error);
}
