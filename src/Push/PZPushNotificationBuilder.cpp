/*
 * Builds the notification content for one message in three steps: find the row for its code, fill
 * the main text from the arguments that row names, then add what the click handler needs.
 * Arguments are shortened before formatting and the formatted text is shortened again, so a long
 * argument leaves room for the others. A message without a matching row stops before any content
 * is made.
 */
#include "Push/PZPushNotificationBuilder.h"

#include "Push/PZPushTextFit.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"

namespace {

QVariantList variants(const QStringList& texts)
{
    QVariantList list;
    for (const QString& text : texts)
        list.append(text);
    return list;
}

QStringList fittedArguments(const PZPushMessage& message)
{
    // Keeps order and number, so the table's indexes still fit the shortened list.
    QStringList fitted;
    for (const QString& argument : message.arguments())
        fitted.append(PZPushTextFit::fitArgument(argument));
    return fitted;
}

// The alert text: the template with the first `count` arguments when there are
// that many, else the body when there is one, else the bare template.
QString alertMessage(const QString& key, int count, const PZPushMessage& message)
{
    const QStringList arguments = fittedArguments(message);
    // Extra arguments are dropped by mid(): with count 3, five arguments use the first three,
    // while two fall back to the body.
    if (arguments.size() >= count)
        return PZPushTextFit::fitText(StringFormat::format(localizedString(key), variants(arguments.mid(0, count))));
    if (message.hasBody())
        return PZPushTextFit::fitText(message.body());
    return StringFormat::format(localizedString(key), {});
}

}  // namespace

std::optional<PZPushNotificationContent> PZPushNotificationBuilder::build(const QJsonObject& payload)
{
    return build(PZPushMessage(payload));
}

std::optional<PZPushNotificationContent> PZPushNotificationBuilder::build(const PZPushMessage& message)
{
    if (!message.hasCode())
        return std::nullopt;
    const PZPushMessageCodeRow* row = PZPushMessageCodeTable::rowForCode(message.code());
    if (!row)
        return std::nullopt;

    PZPushNotificationContent content;
    content.code = message.code();
    content.textKey = PZPushMessageCodeTable::textKeyForCode(content.code);
    content.arguments = fittedArguments(message);
    content.button = row->button;
    content.click = row->click;
    content.replyAsComment = row->button == PZPushButtonKind::ReplyField;
    content.boardId = message.boardId();

    // This check keeps at(index) in range. With too few arguments, such as three for TASA, which
    // needs four, textArguments and informativeText stay empty.
    if (content.arguments.size() >= row->minimumArguments) {
        for (int index : row->textArgumentIndexes())
            content.textArguments.append(content.arguments.at(index));
        content.informativeText = PZPushTextFit::fitText(
            StringFormat::format(localizedString(content.textKey), variants(content.textArguments)));
    }

    switch (row->click) {
    case PZPushHandlerKind::JoinMeetOnClick:
        content.sessionKey = message.sessionKey();
        content.requestsJoinMeet = true;
        break;
    case PZPushHandlerKind::ShowMeetInvitationAlert:
        content.alertMessage = alertMessage(kMeetInvitationTemplate, 3, message);
        break;
    case PZPushHandlerKind::ShowBinderInvitationAlert:
        // Without a loc key the body replaces the text formatted above, so this has to come after
        // that step.
        if (!message.hasLocKey())
            content.informativeText = PZPushTextFit::fitText(message.body());
        content.alertMessage = alertMessage(kBinderInvitationTemplate, 2, message);
        break;
    case PZPushHandlerKind::OpenTodoBoardOnClick:
        content.todoSequence = message.todoSequence();
        break;
    case PZPushHandlerKind::OpenConversationOnClick:
    case PZPushHandlerKind::None:
        break;
    }
    return content;
}
