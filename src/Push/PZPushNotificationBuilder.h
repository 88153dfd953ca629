#pragma once
// Turns a push message into the content of its notification by the code
// table. Formats are filled in one pass, so an argument holding "%2" or "%@"
// is shown as it stands.
#include "Push/PZPushMessage.h"
#include "Push/PZPushNotificationContent.h"

#include <QJsonObject>
#include <optional>

class PZPushNotificationBuilder {
public:
    static inline const QString kMeetInvitationTemplate = QStringLiteral("%1$@ has invited you for a Meet: %2$@ @ %3$@");
    static inline const QString kBinderInvitationTemplate = QStringLiteral("%@ invited you to join the Binder: %@");

    // Nothing for a message without a code or with a code not in the table.
    static std::optional<PZPushNotificationContent> build(const PZPushMessage& message);
    static std::optional<PZPushNotificationContent> build(const QJsonObject& payload);
};
