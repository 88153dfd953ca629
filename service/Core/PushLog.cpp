/*
 * Numbers pushes per user and keeps the recent ones for replay. add() takes the next number, wraps
 * the payload and trims what is kept by users, age, count and bytes; since() reads back what is
 * left.
 */
#include "service/Core/PushLog.h"

#include <algorithm>

// Started at 5000 ms, a user's first number is 5000001. A later run starts higher as long as the
// clock does not go back and no user averages over 1000 pushes per millisecond.
PushLog::PushLog(qint64 nowMs)
    : m_start(nowMs * 1000)
{
}

QByteArray PushLog::add(const QString& userId, QByteArrayView payloadJson, qint64 nowMs)
{
    const qint64 seq = latest(userId) + 1;
    m_lastSeq.insert(userId, seq);
    QByteArray text = "{\"event\":\"push\",\"seq\":" + QByteArray::number(seq) + ",\"payload\":";
    text += payloadJson;
    text += '}';
    if (!m_byUser.contains(userId) && m_byUser.size() >= kMaxUsers) {
        // The users whose newest push is old enough to be forgotten go first.
        m_byUser.removeIf([nowMs](const QHash<QString, QList<Entry>>::iterator& it) {
            return it->isEmpty() || it->last().atMs <= nowMs - kKeptMs;
        });
        // If nobody is old enough to forget, whichever user the hash yields first makes room.
        if (m_byUser.size() >= kMaxUsers)
            m_byUser.erase(m_byUser.begin());
    }
    QList<Entry>& kept = m_byUser[userId];
    const qint64 oldest = nowMs - kKeptMs;
    kept.erase(kept.begin(), std::find_if(kept.begin(), kept.end(), [oldest](const Entry& e) { return e.atMs > oldest; }));
    // Leaves room for the new entry: with 256 kept, 256 - 256 + 1 = 1 goes.
    if (kept.size() >= kKeptPerUser)
        kept.remove(0, kept.size() - kKeptPerUser + 1);
    kept.append(Entry{seq, nowMs, text});
    // Big pushes are kept fewer: the newest that fit, and always the last one.
    qsizetype bytes = 0;
    // With texts of 3, 1 and 2 MiB, oldest first, the last two fit and the first is dropped.
    qsizetype first = kept.size();
    while (first > 0 && (first == kept.size() || bytes + kept.at(first - 1).text.size() <= kKeptBytesPerUser))
        bytes += kept.at(--first).text.size();
    kept.remove(0, first);
    return text;
}

QList<PushLog::Entry> PushLog::since(const QString& userId, qint64 after, qint64 nowMs) const
{
    QList<Entry> out;
    const auto it = m_byUser.constFind(userId);
    if (it == m_byUser.constEnd())
        return out;
    // Age is checked again here because entries can grow too old between two calls of add().
    for (const Entry& e : *it)
        if (e.seq > after && e.atMs > nowMs - kKeptMs)
            out.append(e);
    return out;
}
