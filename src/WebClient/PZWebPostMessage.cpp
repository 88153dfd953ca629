/*
 * Turns what a page posted into typed fields, in steps: the argument must be a string, the string
 * a JSON object, and the action is then looked up in a table. A failure in the first two steps
 * returns an invalid message with its defaults. An unknown action does not make the message
 * invalid, so a caller has to test both isValid() and action().
 */
#include "WebClient/PZWebPostMessage.h"

#include "Helpers/Categories/StringExtension.h"

#include <QVariantMap>

#include <utility>

PZWebPostMessage PZWebPostMessage::parse(const QVariant& argument)
{
    PZWebPostMessage message;
    if (argument.metaType().id() != QMetaType::QString)
        return message;
    const QVariant json = StringExtension::JSONValue(argument.toString());
    if (json.metaType().id() != QMetaType::QVariantMap)
        return message;
    const QVariantMap object = json.toMap();
    message.m_valid = true;

    // A value of another type counts as missing: {"text": 5} gives a null text, not "5".
    auto stringValue = [&object](const char* key) {
        const QVariant v = object.value(QLatin1String(key));
        return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
    };
    message.m_sessionKey = stringValue("session_key");
    message.m_text = stringValue("text");
    message.m_actionName = stringValue("action");

    static const std::pair<const char*, Action> table[] = {
        {"start", Action::Start},
        {"join", Action::Join},
        {"leave", Action::Leave},
        {"end", Action::End},
        {"leave_as_ended", Action::LeaveAsEnded},
        {"request_copy_text", Action::RequestCopyText},
        {"favorite_list_shown", Action::FavoriteListShown},
        {"favorite_list_hidden", Action::FavoriteListHidden},
        {"mention_list_shown", Action::MentionListShown},
        {"mention_list_hidden", Action::MentionListHidden},
    };
    // The match is exact and case-sensitive: "Start" finds no row, so the action stays None while
    // actionName() still returns "Start".
    for (const auto& [name, action] : table) {
        if (message.m_actionName == QLatin1String(name)) {
            message.m_action = action;
            break;
        }
    }
    return message;
}

int PZWebPostMessage::meetStatus(Action action)
{
    switch (action) {
    case Action::Start:
        return 0;
    case Action::Join:
        return 1;
    case Action::Leave:
        return 2;
    case Action::End:
        return 3;
    case Action::LeaveAsEnded:
        return 4;
    default:
        return -1;
    }
}
