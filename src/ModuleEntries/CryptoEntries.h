#pragma once
// The crypto module's entry, looked up by SignatureCheck: an Ed25519
// signature checked through OpenSSL.
#include <QByteArray>
#include <QString>

inline constexpr char kCryptoModule[] = "ravelo-crypto";

extern "C" {
// False, with why in `reason`, when the signature does not hold.
bool ravelo_crypto_verify_ed25519(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey,
                                  QString* reason);
}
