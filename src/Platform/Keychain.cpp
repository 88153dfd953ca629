#include "Platform/Keychain.h"

#include "Platform/ModuleLoader.h"

namespace {
// The keychain module's entries: libsecret and glib load with the first
// request, never at start.
using StoreEntry = bool(const QString& service, const QString& account, const QString& password, QString* error);
using LookupEntry = bool(const QString& service, const QString& account, QString* password, bool* found,
                         QString* error);
using ClearEntry = bool(const QString& service, const QString& account, QString* error);

template <typename Entry>
Entry* entry(const char* symbol, QString* error)
{
    QString why;
    auto* function = ModuleLoader::function<Entry>(QStringLiteral("ravelo-keychain"), symbol, &why);
    if (!function && error)
        *error = QStringLiteral("the keychain cannot be loaded: %1").arg(why);
    return function;
}
}  // namespace

bool Keychain::setPassword(const QString& service, const QString& account, const QString& password,
                           QString* error)
{
    auto* store = entry<StoreEntry>("ravelo_keychain_store", error);
    return store && store(service, account, password, error);
}

std::optional<QString> Keychain::password(const QString& service, const QString& account, QString* error)
{
    auto* lookup = entry<LookupEntry>("ravelo_keychain_lookup", error);
    if (!lookup)
        return std::nullopt;
    QString value;
    bool found = false;
    if (!lookup(service, account, &value, &found, error))
        return std::nullopt;
    if (error)
        error->clear();
    if (!found)
        return std::nullopt;
    return value;
}

bool Keychain::deletePassword(const QString& service, const QString& account, QString* error)
{
    auto* clear = entry<ClearEntry>("ravelo_keychain_clear", error);
    return clear && clear(service, account, error);
}

QString Keychain::unavailableReason()
{
    // A lookup is the cheapest request the service itself must answer.
    QString error;
    password(QStringLiteral("ravelo-probe"), QStringLiteral("ravelo-probe"), &error);
    return error;
}
