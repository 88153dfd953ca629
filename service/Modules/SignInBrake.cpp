/*
 * Counts sign-in tries that failed or are still being checked, per key and per connection, and
 * turns the higher count into a wait. Accounts and devices share the same tables, told apart by
 * their keys. A try calls checking() before its password is looked at, settled() once afterwards,
 * then failed() or succeeded() with the outcome; the Known methods form the same round for a
 * device, and the two must not be mixed.
 */
#include "service/Modules/SignInBrake.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {
// Accounts tracked at most; beyond it the ones without a recent failure go.
constexpr qsizetype kMaxAccounts = 4096;

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}
}

SignInBrake::SignInBrake(Policy policy, QObject* parent)
    : QObject(parent)
    , m_policy(policy)
{
}

// Spellings that differ only in case or outer blanks, such as "ANN " and "ann", share one count.
QString SignInBrake::keyOf(const QString& email)
{
    return email.trimmed().toCaseFolded();
}

QString SignInBrake::keyOfDevice(const QString& device)
{
    // Never an e-mail: those hold no NUL.
    return QStringLiteral("device") + QChar(0) + device;
}

// Drops the key's expired times before counting, so the call changes the table. Times are kept
// oldest first, so those before the first one inside the window go; one exactly windowMs old goes
// too.
int SignInBrake::recentFailures(const QString& key)
{
    const auto it = m_accounts.find(key);
    if (it == m_accounts.end())
        return 0;
    const qint64 oldest = now() - m_policy.windowMs;
    it->erase(it->begin(), std::find_if(it->begin(), it->end(), [oldest](qint64 t) { return t > oldest; }));
    const int count = int(it->size());
    if (count == 0)
        m_accounts.erase(it);
    return count;
}

// Tries still being checked count as well: with a limit of 10, 7 failures and 3 open checks refuse
// the next try. A null connection is never refused.
bool SignInBrake::refuses(const QObject* connection) const
{
    return connection
        && m_connections.value(connection) + m_checkingConnections.value(connection) >= m_policy.connectionLimit;
}

int SignInBrake::checking(const QString& email, const QObject* connection)
{
    const QString key = keyOf(email);
    const int ofAccount = recentFailures(key) + m_checkingAccounts.value(key);
    const int ofConnection = connection ? m_connections.value(connection) + m_checkingConnections.value(connection) : 0;
    ++m_checkingAccounts[key];
    if (connection)
        ++m_checkingConnections[connection];
    const int delay = delayAfter(m_policy, std::max(ofAccount, ofConnection) + 1);
    if (delay == 0)
        return 0;
    // An account's slowed tries take their turns one after another, each its
    // wait after the one before, whichever connections they come on.
    const qint64 at = now();
    // With the default policy and no earlier failures, five tries sent in the same millisecond
    // wait 0, 0, 0, 250 and 750 ms: the fifth's own 500 starts at the fourth's turn.
    const qint64 turn = std::max(at, m_accountTurns.value(key)) + delay;
    m_accountTurns.insert(key, turn);
    return int(std::min<qint64>(turn - at, std::numeric_limits<int>::max()));
}

void SignInBrake::settled(const QString& email, const QObject* connection)
{
    const QString key = keyOf(email);
    if (--m_checkingAccounts[key] <= 0) {
        // None waiting: the next try's wait follows from the count alone.
        m_checkingAccounts.remove(key);
        m_accountTurns.remove(key);
    }
    settleConnection(connection);
}

void SignInBrake::settleConnection(const QObject* connection)
{
    // Removing the entry at zero keeps pointers of closed connections from staying in the table,
    // as nothing else removes them.
    if (connection && --m_checkingConnections[connection] <= 0)
        m_checkingConnections.remove(connection);
}

void SignInBrake::failed(const QString& email, const QObject* connection)
{
    countFailure(keyOf(email), connection);
}

void SignInBrake::countFailure(const QString& key, const QObject* connection)
{
    if (connection) {
        // Hooked up on the first failure only, since the entry stays until the connection is
        // destroyed. Without the removal a new object at the same address would inherit the count.
        if (!m_connections.contains(connection))
            connect(connection, &QObject::destroyed, this, [this, connection] { m_connections.remove(connection); });
        ++m_connections[connection];
    }
    if (m_accounts.size() >= kMaxAccounts) {
        const qint64 oldest = now() - m_policy.windowMs;
        for (auto it = m_accounts.begin(); it != m_accounts.end();)
            it = it->isEmpty() || it->last() <= oldest ? m_accounts.erase(it) : std::next(it);
    }
    m_accounts[key].append(now());
}

void SignInBrake::succeeded(const QString& email)
{
    m_accounts.remove(keyOf(email));
}

bool SignInBrake::trusts(const QString& device)
{
    const QString key = keyOfDevice(device);
    return recentFailures(key) + m_checkingAccounts.value(key) < m_policy.connectionLimit;
}

int SignInBrake::checkingKnown(const QString& device, const QObject* connection)
{
    const QString key = keyOfDevice(device);
    const int ofDevice = recentFailures(key) + m_checkingAccounts.value(key);
    const int ofConnection = connection ? m_connections.value(connection) + m_checkingConnections.value(connection) : 0;
    ++m_checkingAccounts[key];
    if (connection)
        ++m_checkingConnections[connection];
    // Its own wait only: no turn among the account's slowed tries.
    return delayAfter(m_policy, std::max(ofDevice, ofConnection) + 1);
}

void SignInBrake::settledKnown(const QString& device, const QObject* connection)
{
    const QString key = keyOfDevice(device);
    if (--m_checkingAccounts[key] <= 0)
        m_checkingAccounts.remove(key);
    settleConnection(connection);
}

void SignInBrake::failedKnown(const QString& device, const QObject* connection)
{
    countFailure(keyOfDevice(device), connection);
}

void SignInBrake::succeededKnown(const QString& device)
{
    m_accounts.remove(keyOfDevice(device));
}

int SignInBrake::delayAfter(const Policy& policy, int failures)
{
    const int slowed = failures - policy.freeFailures;
    if (slowed <= 0)
        return 0;
    // Doubles per slowed try up to the cap: with the defaults, 4 to 8 failures give 250, 500,
    // 1000, 2000 and 4000 ms, and more stay at 4000. The loop ends at the cap, so a large count
    // cannot overflow the delay.
    qint64 delay = policy.firstDelayMs;
    for (int i = 1; i < slowed && delay < policy.maxDelayMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, policy.maxDelayMs));
}
