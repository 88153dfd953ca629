// The crypto module's entry defined as its header declares it.
#include "ModuleEntries/CryptoEntries.h"

extern "C" {
bool ravelo_crypto_verify_ed25519(const QByteArray&, const QByteArray&, const QByteArray&, QString*)
{
    return false;
}
}
