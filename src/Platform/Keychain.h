#pragma once
// Generic passwords in the user's keychain (the Secret Service on the session
// bus, through libsecret in the keychain module), one item per service and
// account. Every call fails with its reason when the module cannot be loaded.
#include <QString>
#include <optional>

class Keychain {
public:
    // Replaces the item's secret, or creates the item in the default collection.
    static bool setPassword(const QString& service, const QString& account, const QString& password,
                            QString* error = nullptr);
    // No value and an empty error: there is no such item.
    static std::optional<QString> password(const QString& service, const QString& account,
                                           QString* error = nullptr);
    // Deleting a missing item is no error.
    static bool deletePassword(const QString& service, const QString& account, QString* error = nullptr);
    // Empty when a Secret Service answers on the session bus.
    static QString unavailableReason();
};
