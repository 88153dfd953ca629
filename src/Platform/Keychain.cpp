/*
 * Forwards each request to an entry of the keychain module, resolved at the time of the call, and
 * turns a failure to load it into an error text. Storing and deleting pass on the entry's result,
 * while a lookup separates a missing item from a failed request.
 */
#include "Platform/Keychain.h"

#include "ModuleEntries/KeychainEntries.h"
#include "Platform/ModuleLoader.h"

namespace {
// The keychain module's entries: libsecret and glib load with the first
// request, never at start.
template <typename Function>
Function* checked(Function* function, const QString& why, QString* error)
{
    // The reason comes by reference, so text written to it while the entry is being resolved in
    // the same call is seen here.
    if (!function && error)
        *error = QStringLiteral("the keychain cannot be loaded: %1").arg(why);
    return function;
}
}  // namespace

bool Keychain::setPassword(const QString& service, const QString& account, const QString& password,
                           QString* error)
{
    QString why;
    auto* store = checked(RAVELO_MODULE_ENTRY(kKeychainModule, ravelo_keychain_store, &why), why, error);
    return store && store(service, account, password, error);
}

std::optional<QString> Keychain::password(const QString& service, const QString& account, QString* error)
{
    QString why;
    auto* lookup = checked(RAVELO_MODULE_ENTRY(kKeychainModule, ravelo_keychain_lookup, &why), why, error);
    if (!lookup)
        return std::nullopt;
    QString value;
    bool found = false;
    if (!lookup(service, account, &value, &found, error))
        return std::nullopt;
    // Clears old text in the caller's string, so that no value with an empty error means a missing
    // item.
    if (error)
        error->clear();
    if (!found)
        return std::nullopt;
    return value;
}

bool Keychain::deletePassword(const QString& service, const QString& account, QString* error)
{
    QString why;
    auto* clear = checked(RAVELO_MODULE_ENTRY(kKeychainModule, ravelo_keychain_clear, &why), why, error);
    return clear && clear(service, account, error);
}

QString Keychain::unavailableReason()
{
    // A lookup is the cheapest request the service itself must answer.
    QString error;
    // The result is ignored: a missing item leaves the error empty, so only a failed request gives
    // a reason.
    password(QStringLiteral("ravelo-probe"), QStringLiteral("ravelo-probe"), &error);
    return error;
}
