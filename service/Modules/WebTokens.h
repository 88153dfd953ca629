#pragma once
// The tokens the desktop application hands its web windows instead of its
// session: each stands for one session, but only to get the web client's
// pages a ticket (GET /service/session), never to sign a channel in with
// session.resume. A cookie reaches every port of its host, so what it carries
// is good for little, for a short while, and ends with its session. Held in
// memory only.
#include <QHash>
#include <QString>

#include <optional>

class WebTokens {
public:
    struct Held {
        QString userId;
        QString sessionToken;
    };

    // A new token for the session `sessionToken` of `userId`.
    QString issue(const QString& userId, const QString& sessionToken, qint64 nowMs);
    // The session a token not expired stands for (whether it still lives is the caller's to check).
    std::optional<Held> find(const QString& token, qint64 nowMs) const;

    static constexpr qint64 kLifetimeMs = 60 * 60 * 1000;
    // Tokens held at most: the oldest go past this many.
    static constexpr qsizetype kMaxHeld = 4096;

private:
    struct Entry {
        Held held;
        qint64 expiresMs = 0;
    };

    QHash<QString, Entry> m_tokens;
};
