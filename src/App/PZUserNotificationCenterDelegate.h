#pragma once
// What a click, a button or a typed reply on a push notification asks for.
// Every operation is optional.
#include <QString>

class PZUserNotificationCenter;

class PZUserNotificationCenterDelegate {
public:
    virtual ~PZUserNotificationCenterDelegate() = default;

    virtual void userNotificationCenterOpenConversationWithBoardId(PZUserNotificationCenter*, const QString& /*boardId*/) {}
    virtual void userNotificationCenterTypeinTextForBoardId(PZUserNotificationCenter*, const QString& /*text*/,
                                                            const QString& /*boardId*/)
    {
    }
    virtual void userNotificationCenterOpenConversationWithBoardSquence(PZUserNotificationCenter*,
                                                                        const QString& /*sequence*/)
    {
    }
    // Sent while an "MIA" notification is built, before it is shown.
    virtual void userNotificationCenterRequestJoinMeet(PZUserNotificationCenter*, const QString& /*sessionKey*/) {}
    virtual void userNotificationCenterJoinMeet(PZUserNotificationCenter*, const QString& /*sessionKey*/) {}
    virtual void userNotificationCenterAcceptBoardWithId(PZUserNotificationCenter*, const QString& /*boardId*/) {}
    virtual void userNotificationCenterDeclineBoardWithId(PZUserNotificationCenter*, const QString& /*boardId*/) {}
};
