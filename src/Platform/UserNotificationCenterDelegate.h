#pragma once
#include "Platform/UserNotification.h"

#include <QString>

class UserNotificationCenter;

class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;

    virtual void userNotificationCenterDidDeliverNotification(UserNotificationCenter*, const UserNotification&) {}
    // A click on the notification or its button, or a typed reply.
    virtual void userNotificationCenterDidActivateNotification(UserNotificationCenter*, const UserNotification&) {}
    // reason: 1 expired, 2 dismissed by the user, 3 closed by us, 4 other.
    virtual void userNotificationCenterDidCloseNotification(UserNotificationCenter*, const UserNotification&,
                                                            uint /*reason*/)
    {
    }
    virtual void userNotificationCenterDidFailToDeliverNotification(UserNotificationCenter*, const UserNotification&,
                                                                    const QString& /*reason*/)
    {
    }
};
