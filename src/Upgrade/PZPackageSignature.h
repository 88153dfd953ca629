#pragma once
// A downloaded package is trusted only through its detached signature file
// ("<package>.sig"): a signature by the product's signing key over the
// package's bytes, as 64 raw bytes or their base64 text.
#include <QByteArray>
#include <QString>

class PZPackageSignature {
public:
    static QString signatureFileName(const QString& packageName) { return packageName + QStringLiteral(".sig"); }
    // The signature bytes of a signature file; empty when unreadable or malformed.
    static QByteArray readSignature(const QString& signaturePath);
    // YES only when the signature file signs the package under the product's key.
    static bool verify(const QString& packagePath, const QString& signaturePath, QString* reason = nullptr);
};
