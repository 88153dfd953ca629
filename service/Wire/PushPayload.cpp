/*
 * Builds the JSON of push notifications for comments, invitations, meets and to-do changes. Each
 * public builder picks a code, the arguments for the localised text and a ready English body, and
 * passes them to make, which lays out the common structure. The alert goes under "aps", and what
 * the notification is about goes under "request".
 */
#include "service/Wire/PushPayload.h"

#include <QDateTime>
#include <QJsonArray>

QJsonObject PushPayload::make(const QString& code, const QStringList& args, const QString& body, const QString& boardId,
                              const QString& sessionKey, const QString& todoRef)
{
    QJsonObject alert;
    // A code of "BCA" goes out as it is here and as "BCM" in loc-key.
    alert.insert(QLatin1String("action-loc-key"), code);
    // The text key is the code with its final "A" made "M".
    alert.insert(QLatin1String("loc-key"), code.left(code.size() - 1) + QLatin1Char('M'));
    // The arguments fill the placeholders of the localised text by position, so their order in
    // each builder is part of the format.
    alert.insert(QLatin1String("loc-args"), QJsonArray::fromStringList(args));
    alert.insert(QLatin1String("body"), body);
    QJsonObject aps;
    aps.insert(QLatin1String("alert"), alert);
    QJsonObject request;
    // The action is present just for notifications that carry a session key, which the meet
    // builders pass on.
    if (!sessionKey.isEmpty()) {
        QJsonObject action;
        action.insert(QLatin1String("session_key"), sessionKey);
        request.insert(QLatin1String("action"), action);
    }
    QJsonObject board;
    board.insert(QLatin1String("id"), boardId);
    QJsonObject object;
    object.insert(QLatin1String("board"), board);
    request.insert(QLatin1String("object"), object);
    QJsonObject payload;
    payload.insert(QLatin1String("aps"), aps);
    payload.insert(QLatin1String("request"), request);
    // Sits at the top level, beside "aps" and "request", and is left out when there is no to-do.
    if (!todoRef.isEmpty())
        payload.insert(QLatin1String("id"), todoRef);
    return payload;
}

QJsonObject PushPayload::comment(const QString& actorName, const QString& boardName, const QString& text, const QString& boardId)
{
    return make(QStringLiteral("BCA"), {actorName, boardName, text}, actorName + QStringLiteral(": ") + text, boardId);
}

QJsonObject PushPayload::binderInvite(const QString& inviterName, const QString& boardName, const QString& boardId)
{
    // The two-argument form of arg fills both places in one pass, so a name that itself contains
    // "%2" is not expanded again.
    return make(QStringLiteral("BIA"), {inviterName, boardName},
                QStringLiteral("%1 invited you to join the Binder: %2").arg(inviterName, boardName), boardId);
}

QJsonObject PushPayload::meetStarted(const QString& hostName, const QString& meetName, const QString& boardId,
                                     const QString& sessionKey)
{
    return make(QStringLiteral("MIA"), {hostName, meetName}, QStringLiteral("%1 started a Meet: %2").arg(hostName, meetName), boardId,
                sessionKey);
}

QJsonObject PushPayload::meetInvite(const QString& hostName, const QString& meetName, qint64 startMs, const QString& boardId,
                                    const QString& sessionKey)
{
    // Formatted in the local time zone of the machine running this, without naming the zone; the
    // same string serves the argument list and the body.
    const QString when = QDateTime::fromMSecsSinceEpoch(startMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return make(QStringLiteral("MVA"), {hostName, meetName, when},
                QStringLiteral("%1 has invited you for a Meet: %2 @ %3").arg(hostName, meetName, when), boardId, sessionKey);
}

QString PushPayload::todoCode(int feedType)
{
    // Types outside 600 to 610 give an empty code.
    switch (feedType) {
    case 600: return QStringLiteral("TCRA");
    case 601: return QStringLiteral("TRMA");
    case 602: return QStringLiteral("TUPA");
    case 603: return QStringLiteral("TDLA");
    case 604: return QStringLiteral("TASA");
    case 605: return QStringLiteral("TCMA");
    case 606: return QStringLiteral("TATA");
    case 607: return QStringLiteral("TDDA");
    case 608: return QStringLiteral("TCPA");
    case 609: return QStringLiteral("TRPA");
    case 610: return QStringLiteral("TDAA");
    default: return {};
    }
}

QJsonObject PushPayload::todo(int feedType, const QString& actorName, const QString& boardName, const QString& todoName,
                              const QString& assigneeName, const QString& boardId, qint64 boardSequence, qint64 todoSequence)
{
    QStringList args{actorName, boardName, todoName};
    // Type 604 alone has a fourth argument, the assignee; for the others assigneeName is ignored.
    if (feedType == 604)
        args.append(assigneeName);
    // The empty braces stand for the session key, so no action is written. The reference joins
    // both numbers: board sequence 12 and to-do 3 give "12_3".
    return make(todoCode(feedType), args, QStringLiteral("%1: %2").arg(boardName, todoName), boardId, {},
                QStringLiteral("%1_%2").arg(boardSequence).arg(todoSequence));
}
