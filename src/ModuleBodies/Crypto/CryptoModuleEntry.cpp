// The crypto module's entry, looked up by SignatureCheck: an Ed25519
// signature checked through OpenSSL.
#include "ModuleEntries/CryptoEntries.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <memory>

namespace {
// A caller that wants no explanation may pass null. The text is read as Latin-1, so messages must
// stay within that set.
void setReason(QString* reason, const char* text)
{
    if (reason)
        *reason = QString::fromLatin1(text);
}
}  // namespace

extern "C" {
// Returns true only when OpenSSL reports a match. Each failure sets its own reason, and success
// leaves the caller's string as it was.
bool ravelo_crypto_verify_ed25519(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey,
                                  QString* reason)
{
    // An Ed25519 public key is 32 raw bytes, not PEM or DER; OpenSSL returns null for another
    // length. The smart pointer frees the key on every return path.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key) {
        setReason(reason, "signing public key not usable");
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally: no digest, one-shot verify.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        setReason(reason, "verifier not available");
        return false;
    }
    // The whole message must be in memory, since Ed25519 has no update-and-finish form in this
    // interface.
    const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                        static_cast<size_t>(signature.size()),
                                        reinterpret_cast<const unsigned char*>(data.constData()),
                                        static_cast<size_t>(data.size()));
    // OpenSSL gives 1 for a match, 0 for a mismatch and possibly a negative value for other
    // errors. Testing the result as a plain boolean would accept the negative ones.
    if (result != 1) {
        setReason(reason, "signature does not match");
        return false;
    }
    return true;
}
}
