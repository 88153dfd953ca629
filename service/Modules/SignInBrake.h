#pragma once
// Slows down and then refuses repeated failed sign-ins, per account (its
// case-folded e-mail) and per connection, as real sign-in services do. Held
// in memory only: a restart forgets every count.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class SignInBrake : public QObject {
    Q_OBJECT
public:
    struct Policy {
        // Failures answered at once; each one after them waits longer.
        int freeFailures = 3;
        int firstDelayMs = 250;
        int maxDelayMs = 4000;
        // Failures of one account within the window after which it is refused,
        // even with the right password, until the oldest failure leaves it.
        int accountLimit = 10;
        qint64 windowMs = 15 * 60 * 1000;
        // Failures on one connection after which it is refused for good.
        int connectionLimit = 10;
    };

    explicit SignInBrake(Policy policy, QObject* parent = nullptr);

    // Whether a sign-in for `email` on `connection` (may be null) is refused
    // now, before its password is looked at.
    bool refuses(const QString& email, const QObject* connection);
    // Counts a failure; how long to wait before answering it.
    int failed(const QString& email, const QObject* connection);
    // A success clears the account's failures (not the connection's).
    void succeeded(const QString& email);
    // A sign-in whose password is being checked elsewhere counts as a failure
    // for refuses() until it is settled, so parallel tries cannot pass the limits.
    void checking(const QString& email, const QObject* connection);
    void settled(const QString& email, const QObject* connection);

    // The wait after the n-th failure in a row (1-based).
    static int delayAfter(const Policy& policy, int failures);

private:
    static QString keyOf(const QString& email);
    QList<qint64>& recent(const QString& key);

    Policy m_policy;
    // Times of an account's failures within the window, oldest first.
    QHash<QString, QList<qint64>> m_accounts;
    QHash<const QObject*, int> m_connections;
    QHash<QString, int> m_checkingAccounts;
    QHash<const QObject*, int> m_checkingConnections;
};
