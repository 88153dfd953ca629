#include "service/Stores/AccountStore.h"

#include "service/Stores/PasswordHasher.h"
#include "service/Stores/ServiceDatabase.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace {
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr qsizetype kMaxCached = 10000;

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(out.data()), n / int(sizeof(quint32)));
    return out;
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString newAccountId()
{
    return QStringLiteral("U") + QString::fromLatin1(randomBytes(8).toHex());
}

const char* kColumns = "id, email, first_name, last_name, disabled, max_body_size, picture";

Account readAccount(const ServiceQuery& q)
{
    Account a;
    a.id = q.value(0).toString();
    a.email = q.value(1).toString();
    a.firstName = q.value(2).toString();
    a.lastName = q.value(3).toString();
    a.disabled = q.value(4).toBool();
    a.maxBodySize = q.value(5).toLongLong();
    a.picture = q.value(6).toString();
    return a;
}
}

AccountStore::AccountStore(ServiceDatabase& db)
    : m_db(db)
    , m_hasher(std::make_unique<PasswordHasher>())
{
}

AccountStore::~AccountStore() = default;

QByteArray AccountStore::hashPassword(const QString& password, const QByteArray& salt, int iterations)
{
    return PasswordHasher::derive(password.toUtf8(), salt, iterations, kHashBytes);
}

std::optional<Account> AccountStore::create(const QString& email, const QString& password,
                                            const QString& firstName, const QString& lastName)
{
    const QString trimmed = email.trimmed();
    if (trimmed.isEmpty() || byEmail(trimmed))
        return std::nullopt;
    const QString id = newAccountId();
    bool ok = false;
    m_db.run(QStringLiteral("INSERT INTO accounts (id, email, first_name, last_name, created_ms) VALUES (?, ?, ?, ?, ?)"),
             {id, trimmed, ServiceDatabase::text(firstName), ServiceDatabase::text(lastName), QDateTime::currentMSecsSinceEpoch()}, &ok);
    if (!ok)
        return std::nullopt;
    if (!password.isEmpty())
        setPassword(id, password);
    return byId(id);
}

AccountStore::Cached* AccountStore::cached(const QString& id) const
{
    auto it = m_byId.find(id);
    if (it != m_byId.end())
        return &*it;
    std::optional<Account> account = one(QStringLiteral("id = ?"), id);
    if (!account)
        return nullptr;
    if (m_byId.size() >= kMaxCached)
        m_byId.clear();
    return &*m_byId.insert(id, Cached{std::move(*account), {}});
}

std::optional<Account> AccountStore::byId(const QString& id) const
{
    if (const Cached* entry = cached(id))
        return entry->account;
    return std::nullopt;
}

QByteArray AccountStore::profileText(const QString& id) const
{
    Cached* entry = cached(id);
    if (!entry)
        return {};
    if (entry->profileText.isEmpty())
        entry->profileText = QJsonDocument(entry->account.profileJson()).toJson(QJsonDocument::Compact);
    return entry->profileText;
}

std::optional<Account> AccountStore::byEmail(const QString& email) const
{
    return one(QStringLiteral("email = ?"), email.trimmed());
}

std::optional<Account> AccountStore::one(const QString& where, const QVariant& value) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT %1 FROM accounts WHERE %2").arg(QLatin1String(kColumns), where), {value});
    if (!q.next())
        return std::nullopt;
    return readAccount(q);
}

std::optional<Account> AccountStore::verify(const QString& email, const QString& password) const
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT id, password_salt, password_hash, password_iterations FROM accounts WHERE email = ?"),
                              {email.trimmed()});
    if (!q.next()) {
        // Spend the same time as for a real account, so timing tells nothing.
        hashPassword(password, QByteArray(kSaltBytes, '\0'), kIterations);
        return std::nullopt;
    }
    const QByteArray salt = q.value(1).toByteArray();
    const QByteArray stored = q.value(2).toByteArray();
    const int iterations = q.value(3).toInt();
    if (stored.isEmpty() || iterations <= 0 || password.isEmpty())
        return std::nullopt;
    if (!equalInConstantTime(hashPassword(password, salt, iterations), stored))
        return std::nullopt;
    return byId(q.value(0).toString());
}

void AccountStore::verifyLater(const QString& email, const QString& password, std::function<void(std::optional<Account>)> done)
{
    ServiceQuery q = m_db.run(QStringLiteral("SELECT id, password_salt, password_hash, password_iterations FROM accounts WHERE email = ?"),
                              {email.trimmed()});
    if (!q.next()) {
        // Spend the same time as for a real account, so timing tells nothing.
        m_hasher->deriveLater(password.toUtf8(), QByteArray(kSaltBytes, '\0'), kIterations, kHashBytes,
                              [done = std::move(done)](const QByteArray&) { done(std::nullopt); });
        return;
    }
    const QString id = q.value(0).toString();
    const QByteArray salt = q.value(1).toByteArray();
    const QByteArray stored = q.value(2).toByteArray();
    const int iterations = q.value(3).toInt();
    if (stored.isEmpty() || iterations <= 0 || password.isEmpty()) {
        m_hasher->deriveLater({}, {}, 1, kHashBytes, [done = std::move(done)](const QByteArray&) { done(std::nullopt); });
        return;
    }
    m_hasher->deriveLater(password.toUtf8(), salt, iterations, kHashBytes,
                          [this, id, stored, done = std::move(done)](const QByteArray& key) {
                              // The account as it is now: it may have changed while the password was hashed.
                              done(equalInConstantTime(key, stored) ? byId(id) : std::nullopt);
                          });
}

bool AccountStore::setPassword(const QString& id, const QString& password)
{
    forget(id);
    bool ok = false;
    if (password.isEmpty()) {
        m_db.run(QStringLiteral("UPDATE accounts SET password_salt = NULL, password_hash = NULL, password_iterations = 0 WHERE id = ?"),
                 {id}, &ok);
        return ok;
    }
    const QByteArray salt = randomBytes(kSaltBytes);
    m_db.run(QStringLiteral("UPDATE accounts SET password_salt = ?, password_hash = ?, password_iterations = ? WHERE id = ?"),
             {salt, hashPassword(password, salt, kIterations), kIterations, id}, &ok);
    return ok;
}

bool AccountStore::setMaxBodySize(const QString& id, qint64 bytes)
{
    forget(id);
    bool ok = false;
    m_db.run(QStringLiteral("UPDATE accounts SET max_body_size = ? WHERE id = ?"), {bytes, id}, &ok);
    return ok;
}

bool AccountStore::setPicture(const QString& id, const QString& sha256)
{
    forget(id);
    bool ok = false;
    m_db.run(QStringLiteral("UPDATE accounts SET picture = ? WHERE id = ?"), {ServiceDatabase::text(sha256), id}, &ok);
    return ok;
}

bool AccountStore::setDisabled(const QString& id, bool disabled)
{
    forget(id);
    bool ok = false;
    m_db.run(QStringLiteral("UPDATE accounts SET disabled = ? WHERE id = ?"), {disabled ? 1 : 0, id}, &ok);
    return ok;
}

std::optional<Account> AccountStore::byIdOrEmail(const QString& idOrEmail) const
{
    return idOrEmail.contains(QLatin1Char('@')) ? byEmail(idOrEmail) : byId(idOrEmail);
}
