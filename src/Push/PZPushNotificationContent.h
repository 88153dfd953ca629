#pragma once
// What one push message becomes: the text to show, its button and the values
// its click or reply handler needs.
#include "Push/PZPushMessageCodeTable.h"

#include <QString>
#include <QStringList>

struct PZPushNotificationContent {
    QString code;
    QString textKey;
    // All arguments of the message, and the ones its text shows.
    QStringList arguments;
    QStringList textArguments;
    QString informativeText;

    PZPushButtonKind button = PZPushButtonKind::None;
    PZPushHandlerKind click = PZPushHandlerKind::None;
    bool replyAsComment = false;
    // Sent to the delegate while building ("MIA").
    bool requestsJoinMeet = false;

    QString sessionKey;
    QString boardId;
    QString todoSequence;
    // The invitation alerts ("MVA", "BIA").
    QString alertMessage;
};
