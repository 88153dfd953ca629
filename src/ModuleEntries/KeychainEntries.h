#pragma once
// The keychain module's entries, looked up by Keychain: libsecret and glib
// load with the first request, never at start.
#include <QString>

inline constexpr char kKeychainModule[] = "ravelo-keychain";

extern "C" {
bool ravelo_keychain_store(const QString& service, const QString& account, const QString& password, QString* error);
// False on an error; `found` false when there is no such item.
bool ravelo_keychain_lookup(const QString& service, const QString& account, QString* password, bool* found,
                            QString* error);
bool ravelo_keychain_clear(const QString& service, const QString& account, QString* error);
}
