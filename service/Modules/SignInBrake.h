#pragma once
// Slows down repeated failed sign-ins, per account (its case-folded e-mail)
// and per connection, and refuses a connection that keeps failing. An account
// is never refused: whoever guesses at it only makes each try at it wait, its
// tries sent together taking their turns whatever their connections, so its
// owner still gets in, after the tries before theirs. A try from a device
// that proved an earlier sign-in to the account (checked by the caller) does
// not queue behind them: it waits only by that device's and its connection's
// failures, until the device fails too often itself. Held in memory only: a
// restart forgets every count.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class SignInBrake : public QObject {
    Q_OBJECT
public:
    struct Policy {
        // Tries checked at once; each one after them waits longer.
        int freeFailures = 3;
        int firstDelayMs = 250;
        int maxDelayMs = 4000;
        // How long an account's failure slows its later tries.
        qint64 windowMs = 15 * 60 * 1000;
        // Failures on one connection after which it is refused for good.
        int connectionLimit = 10;
    };

    explicit SignInBrake(Policy policy, QObject* parent = nullptr);

    // Whether a sign-in on `connection` (may be null) is refused now, before
    // its password is looked at.
    bool refuses(const QObject* connection) const;
    // A sign-in about to be checked: how long to wait before its password is
    // looked at. Until settled() it counts as a failure of its account and
    // connection, so tries sent together wait in turn and cannot pass the
    // connection's limit. An account's slowed tries waiting together are
    // looked at one after another, each its wait after the previous one.
    int checking(const QString& email, const QObject* connection);
    void settled(const QString& email, const QObject* connection);
    // Counts a failure.
    void failed(const QString& email, const QObject* connection);
    // A success clears the account's failures (not the connection's).
    void succeeded(const QString& email);

    // Whether a try with the device proof `device` still goes ahead of its
    // account's queue: not once the device failed as often as a connection may.
    bool trusts(const QString& device);
    // As checking(), settled() and failed(), for a try that carries a proof
    // the brake trusts: counted by the device, never by its account, and
    // ahead of the account's slowed tries.
    int checkingKnown(const QString& device, const QObject* connection);
    void settledKnown(const QString& device, const QObject* connection);
    void failedKnown(const QString& device, const QObject* connection);
    // A success with that proof clears the device's failures, not the
    // account's: those came from elsewhere.
    void succeededKnown(const QString& device);

    // The wait before the n-th try in a row that may fail (1-based).
    static int delayAfter(const Policy& policy, int failures);

private:
    static QString keyOf(const QString& email);
    static QString keyOfDevice(const QString& device);
    int recentFailures(const QString& key);
    void countFailure(const QString& key, const QObject* connection);
    void settleConnection(const QObject* connection);

    Policy m_policy;
    // Times of an account's (or a known device's) failures within the
    // window, oldest first.
    QHash<QString, QList<qint64>> m_accounts;
    QHash<const QObject*, int> m_connections;
    QHash<QString, int> m_checkingAccounts;
    // When the last of an account's slowed tries still waiting is looked at.
    QHash<QString, qint64> m_accountTurns;
    QHash<const QObject*, int> m_checkingConnections;
};
