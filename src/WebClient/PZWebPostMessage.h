#pragma once
// A message the web client posts through the script bridge: a JSON object with
// "action", and "session_key" or "text" where the action needs them.
#include <QString>
#include <QVariant>

class PZWebPostMessage {
public:
    enum class Action {
        None,
        Start,
        Join,
        Leave,
        End,
        LeaveAsEnded,
        RequestCopyText,
        FavoriteListShown,
        FavoriteListHidden,
        MentionListShown,
        MentionListHidden,
    };

    // Not a string, or not a JSON object: isValid() is false.
    static PZWebPostMessage parse(const QVariant& argument);

    bool isValid() const { return m_valid; }
    Action action() const { return m_action; }
    // Null when missing or not a string.
    QString sessionKey() const { return m_sessionKey; }
    QString text() const { return m_text; }
    // The action's name as the page sent it, empty when it sent none.
    QString actionName() const { return m_actionName; }

    // 0 start, 1 join, 2 leave, 3 end, 4 leave as ended; -1 for other actions.
    static int meetStatus(Action action);

private:
    bool m_valid = false;
    Action m_action = Action::None;
    QString m_actionName;
    QString m_sessionKey;
    QString m_text;
};
