#include "service/Modules/SignInBrake.h"

#include <QDateTime>

#include <algorithm>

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

QString SignInBrake::keyOf(const QString& email)
{
    return email.trimmed().toCaseFolded();
}

QList<qint64>& SignInBrake::recent(const QString& key)
{
    QList<qint64>& times = m_accounts[key];
    const qint64 oldest = now() - m_policy.windowMs;
    times.erase(times.begin(), std::find_if(times.begin(), times.end(), [oldest](qint64 t) { return t > oldest; }));
    return times;
}

bool SignInBrake::refuses(const QString& email, const QObject* connection)
{
    if (connection
        && m_connections.value(connection) + m_checkingConnections.value(connection) >= m_policy.connectionLimit)
        return true;
    const QString key = keyOf(email);
    const int checking = m_checkingAccounts.value(key);
    if (!m_accounts.contains(key))
        return checking >= m_policy.accountLimit;
    const bool refused = recent(key).size() + checking >= m_policy.accountLimit;
    if (m_accounts.value(key).isEmpty())
        m_accounts.remove(key);
    return refused;
}

int SignInBrake::failed(const QString& email, const QObject* connection)
{
    if (connection) {
        if (!m_connections.contains(connection))
            connect(connection, &QObject::destroyed, this, [this, connection] { m_connections.remove(connection); });
        ++m_connections[connection];
    }
    if (m_accounts.size() >= kMaxAccounts) {
        const qint64 oldest = now() - m_policy.windowMs;
        for (auto it = m_accounts.begin(); it != m_accounts.end();)
            it = it->isEmpty() || it->last() <= oldest ? m_accounts.erase(it) : std::next(it);
    }
    QList<qint64>& times = recent(keyOf(email));
    times.append(now());
    return delayAfter(m_policy, int(times.size()));
}

void SignInBrake::succeeded(const QString& email)
{
    m_accounts.remove(keyOf(email));
}

void SignInBrake::checking(const QString& email, const QObject* connection)
{
    ++m_checkingAccounts[keyOf(email)];
    if (connection)
        ++m_checkingConnections[connection];
}

void SignInBrake::settled(const QString& email, const QObject* connection)
{
    const QString key = keyOf(email);
    if (--m_checkingAccounts[key] <= 0)
        m_checkingAccounts.remove(key);
    if (connection && --m_checkingConnections[connection] <= 0)
        m_checkingConnections.remove(connection);
}

int SignInBrake::delayAfter(const Policy& policy, int failures)
{
    const int slowed = failures - policy.freeFailures;
    if (slowed <= 0)
        return 0;
    qint64 delay = policy.firstDelayMs;
    for (int i = 1; i < slowed && delay < policy.maxDelayMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, policy.maxDelayMs));
}
