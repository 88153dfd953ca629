/*
 * Checks detached Ed25519 signatures over a byte array or a whole file. A file check maps the
 * file, fetches the product key and passes both to the data check, which tests the lengths and
 * then calls the verifier in the crypto module. One process-wide flag picks where the key is read
 * from, so it has to be set before the check it is meant for.
 */
#include "Platform/SignatureCheck.h"

#include "ModuleEntries/CryptoEntries.h"
#include "Platform/Bundle.h"
#include "Platform/ModuleLoader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace {

constexpr qsizetype kKeyLength = 32;
constexpr qsizetype kSignatureLength = 64;

std::atomic<bool> g_environmentKeyAllowed{false};

QByteArray builtInKeyText()
{
    QFile file(QStringLiteral(":/product.json"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // A resource that is not JSON, or lacks the setting, comes through this chain as an empty
    // string: no key rather than an error.
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("signingPublicKey")).toString().toLatin1();
}

void setReason(QString* reason, const char* text)
{
    if (reason)
        *reason = QString::fromLatin1(text);
}

}  // namespace

void SignatureCheck::allowEnvironmentKey()
{
    g_environmentKeyAllowed = true;
}

QByteArray SignatureCheck::productPublicKey()
{
    const QString setting = QStringLiteral("signingPublicKey");
    // Strict decoding rejects white space too, so a trailing newline has to go first.
    const QByteArray text = (g_environmentKeyAllowed ? Bundle::productSetting(setting).toLatin1() : builtInKeyText()).trimmed();
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeyLength)
        return QByteArray();
    return decoded.decoded;
}

bool SignatureCheck::verifyData(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey,
                                QString* reason)
{
    // Both lengths are tested before the module is loaded, so a malformed key or signature costs
    // no load.
    if (publicKey.size() != kKeyLength) {
        setReason(reason, "no signing public key");
        return false;
    }
    if (signature.size() != kSignatureLength) {
        setReason(reason, "signature has the wrong length");
        return false;
    }
    // The verifier lives in the crypto module, loaded on the first check:
    // a start never maps libcrypto. Without it every check fails.
    QString why;
    auto* verify = RAVELO_MODULE_ENTRY(kCryptoModule, ravelo_crypto_verify_ed25519, &why);
    if (!verify) {
        if (reason)
            *reason = QStringLiteral("the signature verifier cannot be loaded: %1").arg(why);
        return false;
    }
    return verify(data, signature, publicKey, reason);
}

bool SignatureCheck::verifyFile(const QString& path, const QByteArray& signature, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(reason, "file cannot be read");
        return false;
    }
    const qint64 size = file.size();
    // A mapping of zero length fails, so an empty file is checked without one.
    if (size == 0)
        return verifyData(QByteArray(""), signature, productPublicKey(), reason);
    uchar* bytes = file.map(0, size);
    if (!bytes) {
        setReason(reason, "file cannot be read");
        return false;
    }
    // The view borrows the mapped bytes without a copy, so the check has to finish before they are
    // unmapped.
    const QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    const bool ok = verifyData(view, signature, productPublicKey(), reason);
    file.unmap(bytes);
    return ok;
}
