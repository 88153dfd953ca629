/*
 * Reads a detached signature file into bytes and passes them with the package path to
 * SignatureCheck, so a file that cannot be read or decoded reaches the check as an empty
 * signature.
 */
#include "Upgrade/PZPackageSignature.h"

#include "Platform/SignatureCheck.h"

#include <QFile>

namespace {
constexpr qint64 kMaxSignatureFile = 4096;
}

QByteArray PZPackageSignature::readSignature(const QString& signaturePath)
{
    QFile file(signaturePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSignatureFile)
        return QByteArray();
    const QByteArray bytes = file.readAll();
    // Exactly 64 bytes are taken as raw; other lengths must decode as base64.
    if (bytes.size() == 64)
        return bytes;
    auto decoded = QByteArray::fromBase64Encoding(bytes.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

bool PZPackageSignature::verify(const QString& packagePath, const QString& signaturePath, QString* reason)
{
    return SignatureCheck::verifyFile(packagePath, readSignature(signaturePath), reason);
}
