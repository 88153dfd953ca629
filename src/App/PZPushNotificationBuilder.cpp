/*
 * Turns a push message into the content of a desktop notification. The message's code selects a
 * table row, which gives the button, the kind of click and the arguments for the text; the switch
 * on the click then adds what that handler needs. A missing or unknown code gives no content at
 * all.
 */
#include "App/PZPushNotificationBuilder.h"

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

// The alert text: the template with the first `count` arguments when there are
// that many, else the body when there is one, else the bare template.
QString alertMessage(const QString& key, int count, const PZPushMessage& message)
{
    const QStringList arguments = message.arguments();
    // With a count of 3, four arguments fill the template with the first three, while two
    // arguments fall through to the body.
    if (arguments.size() >= count)
        return StringFormat::format(localizedString(key), variants(arguments.mid(0, count)));
    if (message.hasBody())
        return message.body();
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
    content.arguments = message.arguments();
    content.button = row->button;
    content.click = row->click;
    content.replyAsComment = row->button == PZPushButtonKind::ReplyField;
    content.boardId = message.boardId();

    // at() needs an index within the list, so a row's minimumArguments must be greater than its
    // highest text index. With fewer arguments the text stays empty here.
    if (content.arguments.size() >= row->minimumArguments) {
        for (int index : row->textArgumentIndexes())
            content.textArguments.append(content.arguments.at(index));
        content.informativeText = StringFormat::format(localizedString(content.textKey), variants(content.textArguments));
    }

    switch (row->click) {
    case PZPushHandlerKind::JoinMeetOnClick:
        // The flag makes the notification center ask its delegate for the meet on arrival; the key
        // is also used by the click.
        content.sessionKey = message.sessionKey();
        content.requestsJoinMeet = true;
        break;
    case PZPushHandlerKind::ShowMeetInvitationAlert:
        content.alertMessage = alertMessage(kMeetInvitationTemplate, 3, message);
        break;
    case PZPushHandlerKind::ShowBinderInvitationAlert:
        // Without a loc-key the body replaces the text built from the table above, even when the
        // body is empty.
        if (!message.hasLocKey())
            content.informativeText = message.body();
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
