#pragma once
// This computer's proof, per account, that it signed in before: the service
// lets a password sign-in that carries it go ahead of the wrong passwords
// others send to the account. A secret, kept in the keychain with the others,
// never in the settings or the data folder.
#include <QString>

class PZDeviceProof {
public:
    // The proof kept for `email` (its case and outer blanks aside); empty
    // when none is kept or the keychain cannot be reached.
    static QString read(const QString& email);
    // Keeps `proof` for `email` in place of the one before; an empty proof keeps nothing.
    static void keep(const QString& email, const QString& proof);

    static QString keychainService();
    static QString keychainAccount(const QString& email);
};
