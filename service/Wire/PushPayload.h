#pragma once
// The push messages the service makes for its own events: one JSON object with
// "aps"/"alert" (code, text key, arguments, body), "request" and, for to-dos, "id".
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace PushPayload {
QJsonObject make(const QString& code, const QStringList& args, const QString& body, const QString& boardId,
                 const QString& sessionKey = {}, const QString& todoRef = {});

QJsonObject comment(const QString& actorName, const QString& boardName, const QString& text, const QString& boardId);
QJsonObject binderInvite(const QString& inviterName, const QString& boardName, const QString& boardId);
QJsonObject meetStarted(const QString& hostName, const QString& meetName, const QString& boardId, const QString& sessionKey);
QJsonObject meetInvite(const QString& hostName, const QString& meetName, qint64 startMs, const QString& boardId,
                       const QString& sessionKey);
// The code of a to-do feed type (600-610), or empty.
QString todoCode(int feedType);
QJsonObject todo(int feedType, const QString& actorName, const QString& boardName, const QString& todoName,
                 const QString& assigneeName, const QString& boardId, qint64 boardSequence, qint64 todoSequence);
}
