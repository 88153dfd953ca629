#pragma once
// The tokens the desktop application hands its web windows instead of its
// session: each stands for one session, but only to get the web client's
// pages a ticket (GET /service/session), never to sign a channel in with
// session.resume. A cookie reaches every port of its host, so what it carries
// is good for little, for a short while, and ends with its session. A session
// holds one token at a time, and what one user asks for never ends another
// user's. Held in memory only.
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class WebTokens {
public:
    struct Held {
        QString userId;
        QString sessionToken;
    };

    // A new token for the session `sessionToken` of `userId`; the session's
    // earlier token ends now.
    QString issue(const QString& userId, const QString& sessionToken, qint64 nowMs);
    // The session a token not expired stands for (whether it still lives is the caller's to check).
    std::optional<Held> find(const QString& token, qint64 nowMs) const;

    static constexpr qint64 kLifetimeMs = 60 * 60 * 1000;
    // Sessions of one user holding a token at most: past it, that user's
    // longest held go.
    static constexpr qsizetype kMaxPerUser = 64;

private:
    struct Entry {
        Held held;
        qint64 expiresMs = 0;
    };
    void drop(const QString& token);
    void dropExpired(qint64 nowMs);

    QHash<QString, Entry> m_tokens;
    // The token each session holds.
    QHash<QString, QString> m_bySession;
    // Each user's sessions holding a token, the earliest issued first.
    QHash<QString, QList<QString>> m_sessionsOfUser;
};
