// The keychain module's entries, looked up by Keychain: generic passwords in
// the Secret Service through libsecret.
#include "ModuleEntries/KeychainEntries.h"

#include <QString>

// glib names a struct field "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = {
        "org.ravelo.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &s;
}

// libsecret's own text for a missing service is a D-Bus activation message;
// say plainly what is missing instead.
QString describe(GError* gerror)
{
    if (!gerror)
        return QStringLiteral("unknown keychain error");
    const QString message = QString::fromUtf8(gerror->message);
    const bool noService = gerror->domain == G_DBUS_ERROR
        && (gerror->code == G_DBUS_ERROR_SERVICE_UNKNOWN || gerror->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    const bool noBus = gerror->domain == G_IO_ERROR;
    if (noService)
        return QStringLiteral("no Secret Service is running on the session bus (%1)").arg(message);
    if (noBus)
        return QStringLiteral("the session bus cannot be reached (%1)").arg(message);
    return message;
}

void report(GError* gerror, QString* error)
{
    if (error)
        *error = describe(gerror);
    if (gerror)
        g_error_free(gerror);
}

}  // namespace

extern "C" {
bool ravelo_keychain_store(const QString& service, const QString& account, const QString& password, QString* error)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8(), p = password.toUtf8();
    const QByteArray label = "Ravelo: " + s + " (" + a + ")";
    GError* gerror = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                   p.constData(), nullptr, &gerror,
                                                   "service", s.constData(), "account", a.constData(), nullptr);
    if (!ok) {
        report(gerror, error);
        return false;
    }
    return true;
}

// False on an error; `found` false when there is no such item.
bool ravelo_keychain_lookup(const QString& service, const QString& account, QString* password, bool* found,
                            QString* error)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError* gerror = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &gerror,
                                               "service", s.constData(), "account", a.constData(), nullptr);
    *found = false;
    if (gerror) {
        report(gerror, error);
        return false;
    }
    if (!value)
        return true;
    *found = true;
    *password = QString::fromUtf8(value);
    secret_password_free(value);  // wipes the copy libsecret kept
    return true;
}

bool ravelo_keychain_clear(const QString& service, const QString& account, QString* error)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError* gerror = nullptr;
    secret_password_clear_sync(schema(), nullptr, &gerror,
                               "service", s.constData(), "account", a.constData(), nullptr);
    if (gerror) {
        report(gerror, error);
        return false;
    }
    return true;
}
}
