#pragma once
// The message codes the application shows, each with what its notification
// gets: how many arguments its text needs, which of them it shows, its button
// and what a click or a reply does.
#include <QList>
#include <QString>
#include <array>

enum class PZPushButtonKind { None,
                              JoinButton,
                              ReplyField };

enum class PZPushHandlerKind {
    None,
    JoinMeetOnClick,
    ShowMeetInvitationAlert,
    ShowBinderInvitationAlert,
    OpenConversationOnClick,
    OpenTodoBoardOnClick,
};

struct PZPushMessageCodeRow {
    const char* code;
    int minimumArguments;
    // Indexes into the arguments, in the order the text uses them.
    int textArgumentCount;
    std::array<int, 3> textArguments;
    PZPushButtonKind button;
    PZPushHandlerKind click;

    QList<int> textArgumentIndexes() const;
};

class PZPushMessageCodeTable {
public:
    // Exact, case-sensitive; nullptr for a code the application does not show.
    static const PZPushMessageCodeRow* rowForCode(const QString& code);
    static const QList<PZPushMessageCodeRow>& rows();
    // The string-table key of a code: its final "A" becomes "M".
    static QString textKeyForCode(const QString& code);
};
