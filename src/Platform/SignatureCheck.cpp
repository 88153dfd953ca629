#include "Platform/SignatureCheck.h"

#include "Platform/Bundle.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr qsizetype kKeyLength = 32;
constexpr qsizetype kSignatureLength = 64;

void setReason(QString* reason, const char* text)
{
    if (reason)
        *reason = QString::fromLatin1(text);
}

}  // namespace

QByteArray SignatureCheck::productPublicKey()
{
    const QByteArray text = Bundle::productSetting(QStringLiteral("signingPublicKey")).toLatin1().trimmed();
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeyLength)
        return QByteArray();
    return decoded.decoded;
}

bool SignatureCheck::verifyData(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey,
                                QString* reason)
{
    if (publicKey.size() != kKeyLength) {
        setReason(reason, "no signing public key");
        return false;
    }
    if (signature.size() != kSignatureLength) {
        setReason(reason, "signature has the wrong length");
        return false;
    }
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
    const int result = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                        static_cast<size_t>(signature.size()),
                                        reinterpret_cast<const unsigned char*>(data.constData()),
                                        static_cast<size_t>(data.size()));
    if (result != 1) {
        setReason(reason, "signature does not match");
        return false;
    }
    return true;
}

bool SignatureCheck::verifyFile(const QString& path, const QByteArray& signature, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, "file cannot be read");
        return false;
    }
    const qint64 size = file.size();
    if (size == 0)
        return verifyData(QByteArray(""), signature, productPublicKey(), reason);
    uchar* bytes = file.map(0, size);
    if (!bytes) {
        setReason(reason, "file cannot be read");
        return false;
    }
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const bool ok = verifyData(view, signature, productPublicKey(), reason);
    file.unmap(bytes);
    return ok;
}
