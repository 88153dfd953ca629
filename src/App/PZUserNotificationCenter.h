#pragma once
// The one presenter of push messages as desktop notifications. Each
// notification carries an "identifier"; its click and reply handlers are kept
// under it until the notification is activated or everything is cleared.
#include "Push/PZPushNotificationContent.h"
#include "App/PZUserNotificationCenterDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Platform/UserNotification.h"
#include "Platform/UserNotificationCenter.h"
#include "Platform/UserNotificationCenterDelegate.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

class PZUserNotificationCenter : public QObject, public UserNotificationCenterDelegate {
    Q_OBJECT
public:
    using ClickHandler = std::function<void()>;
    using ReplyHandler = std::function<void(const QString& text)>;
    // An application-modal alert; answers the pressed button's code (1000 for
    // the first button, 1001 for the second, anything else for none).
    using AlertRunner = std::function<qint64(const QString& message, const QString& informativeText,
                                             quint64 alertStyle, const QStringList& buttonTitles)>;

    // platformCenter: the desktop center to deliver to; the session bus's when null.
    explicit PZUserNotificationCenter(UserNotificationCenter* platformCenter = nullptr, QObject* parent = nullptr);
    ~PZUserNotificationCenter() override;

    static PZUserNotificationCenter* defaultUserNotificationCenter();

    // Not owned; the owner clears it before it goes away.
    PZUserNotificationCenterDelegate* delegate() const { return m_delegate.get(); }
    void setDelegate(PZUserNotificationCenterDelegate* delegate) { m_delegate = delegate; }

    // While true (the user is in a meet) notifications come without sound.
    bool slient() const { return m_slient; }
    void setSlient(bool slient) { m_slient = slient; }

    // The parsed push message; its caller has logged it.
    void deliverNotification(const QJsonObject& payload);
    // Builds the notification and stores its handlers; nothing for an unknown code.
    std::optional<UserNotification> _notificationForUserInfo(const QJsonObject& payload);
    // The title and the text only, with the default sound; no handler.
    void deliverLocalNotification(const QString& text);
    // Removes every delivered notification and forgets every handler.
    void clearNotifications();

    const QHash<QString, ClickHandler>& deliverCompletionBlocks() const { return m_deliverCompletionBlocks; }
    const QHash<QString, ReplyHandler>& replyCompletionBlocks() const { return m_replyCompletionBlocks; }

    void setAlertRunner(AlertRunner runner) { m_alertRunner = std::move(runner); }
    // The default alert: a modal message box with the given buttons.
    static qint64 runModalAlert(const QString& message, const QString& informativeText, quint64 alertStyle,
                                const QStringList& buttonTitles);

    UserNotificationCenter* platformCenter() const { return m_platformCenter; }

    void userNotificationCenterDidActivateNotification(UserNotificationCenter* center,
                                                       const UserNotification& notification) override;
    void userNotificationCenterDidFailToDeliverNotification(UserNotificationCenter* center,
                                                            const UserNotification& notification,
                                                            const QString& reason) override;

private:
    static QString newIdentifier();
    UserNotification commonNotification() const;
    ClickHandler clickHandler(const PZPushNotificationContent& content);
    ClickHandler joinMeetOnClick(const QString& sessionKey);
    ClickHandler showInvitationAlert(const QString& message, const QString& boardId);
    ClickHandler openConversationOnClick(const QString& boardId);
    ClickHandler openTodoBoardOnClick(const QString& sequence);
    ReplyHandler replyAsComment(const QString& boardId);

    QPointer<UserNotificationCenter> m_platformCenter;
    PZDelegatePointer<PZUserNotificationCenterDelegate> m_delegate;
    bool m_slient = false;
    QHash<QString, ClickHandler> m_deliverCompletionBlocks;
    QHash<QString, ReplyHandler> m_replyCompletionBlocks;
    AlertRunner m_alertRunner;
};
