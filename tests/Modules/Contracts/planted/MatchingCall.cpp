// A caller looking the keychain's entry up and calling it as declared.
#include "ModuleEntries/KeychainEntries.h"
#include "Platform/ModuleLoader.h"

bool store(const QString& service, const QString& account, const QString& password, QString* error)
{
    auto* entry = RAVELO_MODULE_ENTRY(kKeychainModule, ravelo_keychain_store, error);
    return entry && entry(service, account, password, error);
}
