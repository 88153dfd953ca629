#pragma once
// The signed-in user kept in the data folder between runs: session.json, 0600,
// the user id and the session token only (never a password).
#include <QString>

#include <optional>

struct CachedSession {
    QString userId;
    QString token;

    static QString filePath(const QString& dataFolder);
    // Empty when absent, unreadable or malformed.
    static std::optional<CachedSession> read(const QString& dataFolder);
    bool write(const QString& dataFolder) const;
    static void remove(const QString& dataFolder);
};
