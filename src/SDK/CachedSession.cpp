/*
 * Stores the user id and token as a small JSON file in the data folder and loads them again. All
 * three operations take their path from filePath, so they agree on the file. A session counts as
 * present only when both values are non-empty.
 */
#include "SDK/CachedSession.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// In bytes: a file of 65536 is still read, one of 65537 is refused before its content is loaded.
constexpr qint64 kMaxFileSize = 64 * 1024;
}

QString CachedSession::filePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("session.json"));
}

std::optional<CachedSession> CachedSession::read(const QString& dataFolder)
{
    QFile file(filePath(dataFolder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return std::nullopt;
    CachedSession s;
    s.userId = doc.object().value(QLatin1String("user_id")).toString();
    s.token = doc.object().value(QLatin1String("token")).toString();
    // A missing key or a value that is not a string turns into an empty string, so this one check
    // covers those cases too.
    if (s.userId.isEmpty() || s.token.isEmpty())
        return std::nullopt;
    return s;
}

bool CachedSession::write(const QString& dataFolder) const
{
    QSaveFile file(filePath(dataFolder));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restrict before the token is written, not after.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QJsonObject obj;
    obj.insert(QLatin1String("user_id"), userId);
    obj.insert(QLatin1String("token"), token);
    file.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
    // QSaveFile replaces the old file only here, and commit also reports an earlier failed write.
    // On failure the previous session file stays as it was.
    return file.commit();
}

void CachedSession::remove(const QString& dataFolder)
{
    QFile::remove(filePath(dataFolder));
}
