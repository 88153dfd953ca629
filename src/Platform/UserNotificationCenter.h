#pragma once
// Desktop notifications over org.freedesktop.Notifications. The server's
// capabilities are asked before the first notification goes out (and again
// when the server changes): buttons only where it lists "actions", the reply
// field only where it lists "inline-reply", bodies escaped where it lists
// "body-markup". Every call is asynchronous; results come back through the
// delegate on the thread of the center.
#include "Platform/UserNotification.h"
#include "Platform/UserNotificationCenterDelegate.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

class UserNotificationCenter : public QObject {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
    // Action keys sent to the server.
    static inline const QString kDefaultActionKey = QStringLiteral("default");
    static inline const QString kButtonActionKey = QStringLiteral("action-button");
    static inline const QString kReplyActionKey = QStringLiteral("inline-reply");

    // On the session bus.
    explicit UserNotificationCenter(QObject* parent = nullptr);
    // On a given bus, e.g. a private bus of a test.
    explicit UserNotificationCenter(const QDBusConnection& connection, QObject* parent = nullptr);
    ~UserNotificationCenter() override;

    static UserNotificationCenter* defaultUserNotificationCenter();

    // Not owned; the owner clears it before it goes away.
    void setDelegate(UserNotificationCenterDelegate* delegate) { m_delegate = delegate; }
    UserNotificationCenterDelegate* delegate() const { return m_delegate; }

    void deliverNotification(const UserNotification& notification);
    // Runs the loop until what is queued or sent has been answered, at most
    // `timeoutMs`: a run that ends right after a notice would lose it unread.
    void finishDeliveries(int timeoutMs);
    // Shown by the server now (removed on close or activation-close).
    QList<UserNotification> deliveredNotifications() const;
    void removeDeliveredNotification(const UserNotification& notification);
    void removeAllDeliveredNotifications();

    bool capabilitiesKnown() const { return m_capabilitiesState == CapabilitiesState::Known; }
    QStringList capabilities() const { return m_capabilities; }
    // Why nothing can be shown (no bus, no notification server); empty while a server answers.
    QString unavailableReason() const { return m_unavailableReason; }

private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationReplied(uint id, const QString& text);
    void onNotificationClosed(uint id, uint reason);

private:
    enum class CapabilitiesState { Unknown,
                                   Asking,
                                   Known };

    void askCapabilities();
    void capabilitiesAnswered(QDBusPendingCallWatcher* watcher);
    void send(const UserNotification& notification);
    void sendAnswered(const QString& identifier, QDBusPendingCallWatcher* watcher);
    void closeOnServer(uint id);
    void serverChanged();
    void failQueued(const QString& reason);
    void activate(uint id, UserNotification::ActivationType type, const QString& response);

    QDBusConnection m_connection;
    QDBusServiceWatcher* m_serviceWatcher = nullptr;
    UserNotificationCenterDelegate* m_delegate = nullptr;
    CapabilitiesState m_capabilitiesState = CapabilitiesState::Unknown;
    QStringList m_capabilities;
    QString m_unavailableReason;
    // Waiting for the capabilities, in order.
    QList<UserNotification> m_queued;
    // Sent, the server's id not yet known.
    QHash<QString, UserNotification> m_sending;
    QSet<QString> m_closeWhenSent;
    // Shown, by the server's id.
    QHash<uint, UserNotification> m_delivered;
    QList<uint> m_deliveredOrder;
};
