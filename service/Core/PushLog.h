#pragma once
// The pushes each user was sent lately, numbered, so that a client back after
// a lost connection can ask for the ones it missed. Each user's pushes are
// numbered on their own, so a user's number tells nothing of anyone else's.
// The numbers grow across the service's restarts (they start from the clock),
// so a number a client kept from an earlier run is below every new one. Held
// in memory only.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class PushLog {
public:
    struct Entry {
        qint64 seq = 0;
        qint64 atMs = 0;
        // The push event as sent, its number in it.
        QByteArray text;
    };

    explicit PushLog(qint64 nowMs);

    // Numbers the push `payloadJson` (one JSON value as text) for `userId`,
    // keeps it and returns the event to send.
    QByteArray add(const QString& userId, QByteArrayView payloadJson, qint64 nowMs);
    // The last number given to the user: a client signing in has seen up to here.
    qint64 latest(const QString& userId) const { return m_lastSeq.value(userId, m_start); }
    // The user's pushes numbered above `after`, oldest first, not older than kKeptMs.
    QList<Entry> since(const QString& userId, qint64 after, qint64 nowMs) const;

    static constexpr qsizetype kKeptPerUser = 256;
    static constexpr qsizetype kKeptBytesPerUser = 4 * 1024 * 1024;
    static constexpr qint64 kKeptMs = 60 * 60 * 1000;
    static constexpr qsizetype kMaxUsers = 4096;

private:
    QHash<QString, QList<Entry>> m_byUser;
    // Every user's last number, kept when their pushes are forgotten, so that
    // their numbers never go back within a run.
    QHash<QString, qint64> m_lastSeq;
    // Where every user's numbers start in this run.
    qint64 m_start;
};
