/*
 * Sends notifications to the desktop's notification server over D-Bus and reports to one delegate
 * what became of them. Until the server's capabilities are known, a notification waits in
 * m_queued; it is then sent and stays in m_sending until the server answers with an id, under
 * which m_delivered holds it while it is shown. Signals from the server are matched by that id to
 * turn clicks, replies and closes into delegate calls. When the server changes, capabilities and
 * ids are forgotten and the next delivery asks again.
 */
#include "Platform/UserNotificationCenter.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QUuid>

#include <utility>

namespace {

const QString kDesktopEntry = QStringLiteral("ravelo");

QString applicationName()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Ravelo") : name;
}

}  // namespace

UserNotificationCenter::UserNotificationCenter(QObject* parent)
    : UserNotificationCenter(QDBusConnection::sessionBus(), parent)
{
}

// Without a bus no signal is subscribed and no watcher made; the object stays usable, and
// deliverNotification reports the stored reason for each notification.
UserNotificationCenter::UserNotificationCenter(const QDBusConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    if (!m_connection.isConnected()) {
        m_unavailableReason = QStringLiteral("No D-Bus session bus, so no desktop notifications: %1")
                                  .arg(m_connection.lastError().message());
        return;
    }
    // D-Bus signals are matched by name and argument types at run time, so the slots' parameter
    // types must stay those of the server's signals: a mismatch shows up as a missing connection,
    // not as a build error.
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationReplied"), this,
                         SLOT(onNotificationReplied(uint, QString)));
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
    // A new server knows neither our notifications nor keeps the old one's capabilities.
    m_serviceWatcher = new QDBusServiceWatcher(kService, m_connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_serviceWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &UserNotificationCenter::serverChanged);
}

UserNotificationCenter::~UserNotificationCenter() = default;

UserNotificationCenter* UserNotificationCenter::defaultUserNotificationCenter()
{
    // Never deleted, so no destructor of it runs during static teardown, when the application
    // object may already be gone.
    static UserNotificationCenter* center = new UserNotificationCenter();
    return center;
}

void UserNotificationCenter::deliverNotification(const UserNotification& notification)
{
    // The identifier is settled before the paths part, so a failure report carries it too. The
    // caller's object is unchanged: a generated identifier reaches it only through the delegate.
    UserNotification copy = notification;
    if (copy.identifier.isEmpty())
        copy.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!m_connection.isConnected()) {
        if (m_delegate)
            m_delegate->userNotificationCenterDidFailToDeliverNotification(this, copy, m_unavailableReason);
        return;
    }
    if (m_capabilitiesState == CapabilitiesState::Known) {
        send(copy);
        return;
    }
    // Queued before asking, and asking does nothing while an answer is pending: three deliveries
    // in a row make one GetCapabilities call, and its answer sends all three in order.
    m_queued.append(copy);
    askCapabilities();
}

void UserNotificationCenter::finishDeliveries(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The deadline is checked only between rounds of about 10 ms, so the wait can run slightly
    // over. Delegate calls arrive from inside this loop; user input is held back until later.
    while ((!m_queued.isEmpty() || !m_sending.isEmpty()) && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void UserNotificationCenter::askCapabilities()
{
    if (m_capabilitiesState != CapabilitiesState::Unknown)
        return;
    m_capabilitiesState = CapabilitiesState::Asking;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &UserNotificationCenter::capabilitiesAnswered);
}

void UserNotificationCenter::capabilitiesAnswered(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) {
        // Back to Unknown, so that the next delivery asks again; nothing retries by itself.
        m_capabilitiesState = CapabilitiesState::Unknown;
        const QDBusError error = reply.error();
        if (error.type() == QDBusError::ServiceUnknown)
            m_unavailableReason = QStringLiteral("No notification server on the session bus (%1 has no owner)").arg(kService);
        else
            m_unavailableReason = QStringLiteral("The notification server did not answer: %1").arg(error.message());
        failQueued(m_unavailableReason);
        return;
    }
    m_capabilities = reply.value();
    m_capabilitiesState = CapabilitiesState::Known;
    m_unavailableReason.clear();
    // The queue is emptied before anything is sent, so the loop runs over a list that nothing else
    // changes.
    const QList<UserNotification> queued = std::exchange(m_queued, {});
    for (const UserNotification& notification : queued)
        send(notification);
}

void UserNotificationCenter::failQueued(const QString& reason)
{
    // Taken out first: a delegate that delivers again from its failure call adds to a fresh queue,
    // not to the list being walked.
    const QList<UserNotification> queued = std::exchange(m_queued, {});
    for (const UserNotification& notification : queued) {
        m_closeWhenSent.remove(notification.identifier);
        if (m_delegate)
            m_delegate->userNotificationCenterDidFailToDeliverNotification(this, notification, reason);
    }
}

void UserNotificationCenter::send(const UserNotification& notification)
{
    // A server that reads markup gets R&D escaped and draws it as typed; one that doesn't would
    // show the escape itself, so it gets the plain text.
    const bool markup = m_capabilities.contains(QStringLiteral("body-markup"));
    const QString body = markup ? notification.informativeText.toHtmlEscaped() : notification.informativeText;

    // The default action is the click on the notification itself and is never drawn as a button.
    QStringList actions{kDefaultActionKey, QString()};
    // The list is flat pairs of key and label, so two entries are added at a time: with a button
    // titled Open it reads default, empty, action-button, Open.
    if (notification.hasActionButton && m_capabilities.contains(QStringLiteral("actions")))
        actions << kButtonActionKey << notification.actionButtonTitle;
    QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopEntry}};
    if (notification.hasReplyButton && m_capabilities.contains(QStringLiteral("inline-reply"))) {
        actions << kReplyActionKey << notification.responsePlaceholder;
        hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), notification.responsePlaceholder);
    }
    // Any sound name means the server's own sound; none means quiet.
    if (notification.soundName.isEmpty())
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The arguments are marshalled by their C++ types, hence the explicit casts. Id 0 asks for a
    // new notification rather than replacing one, and -1 leaves the expiry to the server.
    call << applicationName() << uint(0) << QString() << notification.title << body << actions << hints << int(-1);
    // Keyed by identifier until the server's id is known, so notifications in flight together need
    // different identifiers.
    m_sending.insert(notification.identifier, notification);
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    const QString identifier = notification.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier](QDBusPendingCallWatcher* w) { sendAnswered(identifier, w); });
}

void UserNotificationCenter::sendAnswered(const QString& identifier, QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    // Both records are cleared before the reply is examined, so a refused notification leaves no
    // close request behind for a later one with its identifier.
    const UserNotification notification = m_sending.take(identifier);
    const bool closeNow = m_closeWhenSent.remove(identifier);
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        if (m_delegate)
            m_delegate->userNotificationCenterDidFailToDeliverNotification(
                this, notification, QStringLiteral("The notification server refused it: %1").arg(reply.error().message()));
        return;
    }
    const uint id = reply.value();
    // Removed while in flight: it is closed as soon as its id is known and never reported as
    // delivered.
    if (closeNow) {
        closeOnServer(id);
        return;
    }
    m_delivered.insert(id, notification);
    // An id the server hands out again moves to the end instead of appearing twice: 4, 7 and then
    // 4 gives 7, 4.
    m_deliveredOrder.removeAll(id);
    m_deliveredOrder.append(id);
    if (m_delegate)
        m_delegate->userNotificationCenterDidDeliverNotification(this, notification);
}

QList<UserNotification> UserNotificationCenter::deliveredNotifications() const
{
    QList<UserNotification> list;
    // The hash has no order of its own; the id list supplies the order of the server's answers.
    for (uint id : m_deliveredOrder)
        list.append(m_delivered.value(id));
    return list;
}

// Looks through the stages in turn, by identifier alone: a queued one is simply dropped, one in
// flight is marked for closing, a shown one is closed by id. An unknown identifier changes
// nothing.
void UserNotificationCenter::removeDeliveredNotification(const UserNotification& notification)
{
    const QString& identifier = notification.identifier;
    for (auto it = m_queued.begin(); it != m_queued.end(); ++it) {
        if (it->identifier == identifier) {
            m_queued.erase(it);
            return;
        }
    }
    if (m_sending.contains(identifier)) {
        m_closeWhenSent.insert(identifier);
        return;
    }
    for (auto it = m_delivered.begin(); it != m_delivered.end(); ++it) {
        if (it->identifier == identifier) {
            // Read before the erase, which invalidates the iterator.
            const uint id = it.key();
            m_delivered.erase(it);
            m_deliveredOrder.removeAll(id);
            closeOnServer(id);
            return;
        }
    }
}

void UserNotificationCenter::removeAllDeliveredNotifications()
{
    m_queued.clear();
    for (auto it = m_sending.cbegin(); it != m_sending.cend(); ++it)
        m_closeWhenSent.insert(it.key());
    // The records go before the server is asked to close, so the close signals that follow match
    // nothing and the delegate isn't called for them.
    const QList<uint> ids = std::exchange(m_deliveredOrder, {});
    m_delivered.clear();
    for (uint id : ids)
        closeOnServer(id);
}

void UserNotificationCenter::closeOnServer(uint id)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    m_connection.asyncCall(call);
}

void UserNotificationCenter::serverChanged()
{
    // Ids belong to the server that gave them: a new one may count from 1 again, and an old entry
    // would then claim a stranger's signal. Queued notifications stay, since the pending answer
    // still sends or fails them.
    m_capabilitiesState = CapabilitiesState::Unknown;
    m_capabilities.clear();
    m_delivered.clear();
    m_deliveredOrder.clear();
}

void UserNotificationCenter::activate(uint id, UserNotification::ActivationType type, const QString& response)
{
    // Other applications' notifications raise the same signals.
    const auto it = m_delivered.constFind(id);
    if (it == m_delivered.cend())
        return;
    // A copy is filled in, so the stored entry keeps its None type and the delegate may remove the
    // notification during the call. The entry itself stays until it is closed.
    UserNotification notification = *it;
    notification.activationType = type;
    notification.response = response;
    if (m_delegate)
        m_delegate->userNotificationCenterDidActivateNotification(this, notification);
}

void UserNotificationCenter::onActionInvoked(uint id, const QString& actionKey)
{
    // Other keys are ignored; a reply's text comes with its own signal.
    if (actionKey == kDefaultActionKey)
        activate(id, UserNotification::ActivationType::ContentsClicked, QString());
    else if (actionKey == kButtonActionKey)
        activate(id, UserNotification::ActivationType::ActionButtonClicked, QString());
}

void UserNotificationCenter::onNotificationReplied(uint id, const QString& text)
{
    activate(id, UserNotification::ActivationType::Replied, text);
}

void UserNotificationCenter::onNotificationClosed(uint id, uint reason)
{
    const auto it = m_delivered.constFind(id);
    if (it == m_delivered.cend())
        return;
    // Copied before the removal that would invalidate it, and removed before the delegate is told,
    // so deliveredNotifications no longer lists it by then.
    const UserNotification notification = *it;
    m_delivered.remove(id);
    m_deliveredOrder.removeAll(id);
    if (m_delegate)
        m_delegate->userNotificationCenterDidCloseNotification(this, notification, reason);
}
