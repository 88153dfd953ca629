#pragma once
// Stands in for code-signing verification: a detached Ed25519 signature over a
// file's bytes, checked against the product's signing public key (the built-in
// product setting "signingPublicKey", base64 of the raw 32-byte key). The
// verifier is the crypto module, loaded on the first check; without it every
// check fails.
#include <QByteArray>
#include <QString>

class SignatureCheck {
public:
    // YES only when the file can be read whole and `signature` (64 raw bytes)
    // signs it under the product's key. A missing or malformed key is a failure.
    static bool verifyFile(const QString& path, const QByteArray& signature, QString* reason = nullptr);
    static bool verifyData(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey,
                           QString* reason = nullptr);
    // The product's raw key; empty when the setting is missing or not 32 bytes
    // of base64. Only the built-in setting counts: the environment variable
    // RAVELO_SIGNING_PUBLIC_KEY replaces it only in a program that called
    // allowEnvironmentKey(), which test programs alone do.
    static QByteArray productPublicKey();
    static void allowEnvironmentKey();
};
