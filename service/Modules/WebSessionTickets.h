#pragma once
// Hands a web page the session its profile's cookie holds, without the page's
// scripts ever seeing the session: the page's own request (with the cookie)
// gets a ticket, good once and for a short while, that its connection then
// signs in with. The connection signs in to that same session. The tickets a
// session's pages leave unused are bounded by session, so no one's tickets
// end another's.
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class WebSessionTickets {
public:
    struct Held {
        QString userId;
        QString token;
    };

    // A new ticket for the session `token` of `userId`.
    QString issue(const QString& userId, const QString& token, qint64 nowMs);
    // The session of a ticket not used yet and not expired; the ticket is gone after.
    std::optional<Held> take(const QString& ticket, qint64 nowMs);

    static constexpr qint64 kLifetimeMs = 60 * 1000;
    // Tickets of one session its pages never used: the oldest go past this many.
    static constexpr qsizetype kMaxPerSession = 16;

private:
    struct Entry {
        Held held;
        qint64 expiresMs = 0;
    };
    void dropExpired(qint64 nowMs);
    void forget(const QString& ticket, const QString& sessionToken);

    QHash<QString, Entry> m_tickets;
    // Each session's tickets not used yet, the oldest first.
    QHash<QString, QList<QString>> m_ofSession;
};
