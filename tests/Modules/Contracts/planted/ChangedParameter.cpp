// The crypto module's entry with a parameter its header does not declare.
#include "ModuleEntries/CryptoEntries.h"

extern "C" {
bool ravelo_crypto_verify_ed25519(const QByteArray&, const QByteArray&, const QString&, QString*)
{
    return false;
}
}
