#pragma once
// Accounts and their passwords (PBKDF2-SHA256 with a per-account salt).
#include "service/Stores/Account.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class PasswordHasher;
class ServiceDatabase;

class AccountStore {
public:
    explicit AccountStore(ServiceDatabase& db);
    ~AccountStore();

    // Empty when the e-mail is taken or the store fails. An empty password
    // makes an account that cannot sign in by password.
    std::optional<Account> create(const QString& email, const QString& password,
                                  const QString& firstName, const QString& lastName);
    std::optional<Account> byId(const QString& id) const;
    // The account's profile object (Account::profileJson) as compact JSON
    // text, written once and kept until the account changes; empty when there
    // is no such account.
    QByteArray profileText(const QString& id) const;
    std::optional<Account> byEmail(const QString& email) const;
    // An e-mail address (it has an "@") or an id.
    std::optional<Account> byIdOrEmail(const QString& idOrEmail) const;
    // The account when the password matches it; empty otherwise.
    std::optional<Account> verify(const QString& email, const QString& password) const;
    // The same with the password hashed on another thread: `done` runs later
    // on this store's thread, while the store lives.
    void verifyLater(const QString& email, const QString& password, std::function<void(std::optional<Account>)> done);
    bool setPassword(const QString& id, const QString& password);
    bool setMaxBodySize(const QString& id, qint64 bytes);
    bool setDisabled(const QString& id, bool disabled);
    // The digest of the picture in the content store; empty: no picture.
    bool setPicture(const QString& id, const QString& sha256);

    static QByteArray hashPassword(const QString& password, const QByteArray& salt, int iterations);

private:
    struct Cached {
        Account account;
        QByteArray profileText;  // empty until asked for
    };
    std::optional<Account> one(const QString& where, const QVariant& value) const;
    // The entry of the account, read on the first ask; null when there is none.
    Cached* cached(const QString& id) const;
    // Every change of an account goes through here, so the cache stays true.
    void forget(const QString& id) const { m_byId.remove(id); }

    ServiceDatabase& m_db;
    std::unique_ptr<PasswordHasher> m_hasher;
    // Accounts as read by id, with their profile's text: almost every request
    // reads its caller's.
    mutable QHash<QString, Cached> m_byId;
};
