/*
 * Shows pushes as desktop notifications and carries the user's answer to the delegate. Building a
 * notification stores its click and reply handlers in two tables under a fresh identifier, which
 * also travels in the notification's userInfo. When the platform center reports an activation,
 * that identifier finds the handler, which is taken out of the tables and run. Handlers hold this
 * object through a QPointer and look up the delegate only when they run, so either may have gone
 * since delivery.
 */
#include "App/PZUserNotificationCenter.h"

#include "Push/PZPushNotificationBuilder.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "Platform/UserNotificationCenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

namespace {
// Written by commonNotification() and read back on activation; both must use the same key or no
// handler is found.
const QString kIdentifierKey = QStringLiteral("identifier");
}  // namespace

// A null `platformCenter` selects the default one. If that is null too, the deliver methods return
// without doing anything.
PZUserNotificationCenter::PZUserNotificationCenter(UserNotificationCenter* platformCenter, QObject* parent)
    : QObject(parent)
    , m_platformCenter(platformCenter ? platformCenter : UserNotificationCenter::defaultUserNotificationCenter())
    , m_alertRunner(&PZUserNotificationCenter::runModalAlert)
{
    // Set once: the desktop's answers about what this center delivered come here.
    if (m_platformCenter)
        m_platformCenter->setDelegate(this);
}

PZUserNotificationCenter::~PZUserNotificationCenter()
{
    // Another delegate may have been set since; it is left in place.
    if (m_platformCenter && m_platformCenter->delegate() == this)
        m_platformCenter->setDelegate(nullptr);
}

PZUserNotificationCenter* PZUserNotificationCenter::defaultUserNotificationCenter()
{
    // Made on the first call and not destroyed at exit, so no destructor runs here after other
    // statics have gone.
    static PZUserNotificationCenter* center = new PZUserNotificationCenter();
    return center;
}

QString PZUserNotificationCenter::newIdentifier()
{
    // Same form as the SDK's GUID texts.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

void PZUserNotificationCenter::deliverNotification(const QJsonObject& payload)
{
    // Leaves before the payload is read, so without a platform center the delegate is not asked
    // for a meet either.
    if (!m_platformCenter)
        return;
    const std::optional<UserNotification> notification = _notificationForUserInfo(payload);
    // The handlers are in the tables by now, so even an activation reported during this call finds
    // them.
    if (notification)
        m_platformCenter->deliverNotification(*notification);
}

UserNotification PZUserNotificationCenter::commonNotification() const
{
    UserNotification notification;
    notification.title = localizedString(QStringLiteral("Ravelo"));
    // An empty name stands for no sound; deliverLocalNotification() sets the default sound again.
    notification.soundName = m_slient ? QString() : UserNotification::kDefaultSoundName;
    notification.identifier = newIdentifier();
    notification.userInfo = {{kIdentifierKey, notification.identifier}};
    return notification;
}

std::optional<UserNotification> PZUserNotificationCenter::_notificationForUserInfo(const QJsonObject& payload)
{
    UserNotification notification = commonNotification();
    const std::optional<PZPushNotificationContent> content = PZPushNotificationBuilder::build(payload);
    // Returns before the delegate is called or a handler stored, so a payload without a known code
    // leaves no trace in the tables.
    if (!content)
        return std::nullopt;
    notification.informativeText = content->informativeText;

    if (content->button == PZPushButtonKind::JoinButton) {
        notification.hasActionButton = true;
        notification.actionButtonTitle = localizedString(QStringLiteral("join"));
    }
    if (content->click == PZPushHandlerKind::ShowBinderInvitationAlert) {
        // value() gives an empty text for an argument that is not there, so a short list can be
        // logged as well.
        PZ_LOG("board invitation board id [%@], username [%@], boardname [%@]", content->boardId,
               content->arguments.value(0), content->arguments.value(1));
    }
    // Happens while the notification is still being built, not on a click: here the meet is only
    // requested, and joining it is left to the click handler.
    if (content->requestsJoinMeet && m_delegate.get())
        m_delegate.get()->userNotificationCenterRequestJoinMeet(this, content->sessionKey);

    // The desktop center draws the reply field only where the server offers one;
    // a handler that never runs is dropped with the others.
    if (content->replyAsComment) {
        notification.hasReplyButton = true;
        notification.responsePlaceholder = localizedString(QStringLiteral("Send message..."));
        m_replyCompletionBlocks.insert(notification.identifier, replyAsComment(content->boardId));
    }
    // A click of kind None gives an empty handler, which is not stored. A stored one goes when one
    // of this notification's handlers runs, or with clearNotifications().
    if (ClickHandler handler = clickHandler(*content))
        m_deliverCompletionBlocks.insert(notification.identifier, std::move(handler));
    return notification;
}

void PZUserNotificationCenter::deliverLocalNotification(const QString& text)
{
    if (!m_platformCenter)
        return;
    UserNotification notification = commonNotification();
    // Overrides the choice made in commonNotification(), so a local notification asks for the
    // sound even while m_slient is set. No handler is stored, so a click just removes the
    // notification.
    notification.soundName = UserNotification::kDefaultSoundName;
    notification.informativeText = text;
    m_platformCenter->deliverNotification(notification);
}

void PZUserNotificationCenter::clearNotifications()
{
    PZ_LOG_ENTRY();
    if (m_platformCenter)
        m_platformCenter->removeAllDeliveredNotifications();
    // Without their notifications the handlers have no use; an activation that still arrives
    // afterwards finds none and does nothing for the delegate.
    m_deliverCompletionBlocks.clear();
    m_replyCompletionBlocks.clear();
}

void PZUserNotificationCenter::userNotificationCenterDidActivateNotification(UserNotificationCenter* center,
                                                                             const UserNotification& notification)
{
    const QString identifier = notification.userInfo.value(kIdentifierKey).toString();
    // A handler may run a modal alert, so it is taken out of the table first.
    if (notification.activationType == UserNotification::ActivationType::Replied) {
        // A copy, so removing the table entry does not destroy the function about to run. An
        // unknown identifier gives an empty handler, which is skipped.
        const ReplyHandler handler = m_replyCompletionBlocks.value(identifier);
        if (handler) {
            m_replyCompletionBlocks.remove(identifier);
            // One answer uses up the notification: after a reply a later click finds nothing, and
            // the other way round below.
            m_deliverCompletionBlocks.remove(identifier);
            handler(notification.response);
        }
    } else {
        const ClickHandler handler = m_deliverCompletionBlocks.value(identifier);
        if (handler) {
            m_deliverCompletionBlocks.remove(identifier);
            m_replyCompletionBlocks.remove(identifier);
            handler();
        }
    }
    // Reached with or without a handler, so an activated notification is removed from the desktop
    // in either case.
    if (center)
        center->removeDeliveredNotification(notification);
}

void PZUserNotificationCenter::userNotificationCenterDidFailToDeliverNotification(UserNotificationCenter*,
                                                                                  const UserNotification&,
                                                                                  const QString& reason)
{
    PZ_LOG_ERROR("notification not shown: %@", reason);
}

// Picks the handler by the kind of click. Both invitations share one, as their difference is
// already in the alert message made by the builder; the empty function at the end tells the caller
// to store nothing.
PZUserNotificationCenter::ClickHandler PZUserNotificationCenter::clickHandler(const PZPushNotificationContent& content)
{
    switch (content.click) {
    case PZPushHandlerKind::JoinMeetOnClick:
        return joinMeetOnClick(content.sessionKey);
    case PZPushHandlerKind::ShowMeetInvitationAlert:
    case PZPushHandlerKind::ShowBinderInvitationAlert:
        return showInvitationAlert(content.alertMessage, content.boardId);
    case PZPushHandlerKind::OpenConversationOnClick:
        return openConversationOnClick(content.boardId);
    case PZPushHandlerKind::OpenTodoBoardOnClick:
        return openTodoBoardOnClick(content.todoSequence);
    case PZPushHandlerKind::None:
        break;
    }
    return {};
}

PZUserNotificationCenter::ClickHandler PZUserNotificationCenter::joinMeetOnClick(const QString& sessionKey)
{
    QPointer<PZUserNotificationCenter> self(this);
    return [self, sessionKey] {
        if (self && self->m_delegate.get())
            self->m_delegate.get()->userNotificationCenterJoinMeet(self, sessionKey);
    };
}

PZUserNotificationCenter::ClickHandler PZUserNotificationCenter::showInvitationAlert(const QString& message,
                                                                                     const QString& boardId)
{
    QPointer<PZUserNotificationCenter> self(this);
    return [self, message, boardId] {
        if (!self || !self->m_alertRunner)
            return;
        // Style 1 gets the information icon in runModalAlert(). The order of the titles matters,
        // because the returned code counts buttons from 1000.
        const qint64 code = self->m_alertRunner(message, QString(), 1,
                                                {localizedString(QStringLiteral("Accept")),
                                                 localizedString(QStringLiteral("Decline"))});
        // The alert ran its own event loop; the presenter or its delegate may be gone.
        if (!self || !self->m_delegate.get())
            return;
        // Accept is the first button, so 1000, and Decline the second, so 1001. Any other code,
        // such as 0 for no button, reports neither answer.
        if (code == 1000)
            self->m_delegate.get()->userNotificationCenterAcceptBoardWithId(self, boardId);
        else if (code == 1001)
            self->m_delegate.get()->userNotificationCenterDeclineBoardWithId(self, boardId);
    };
}

PZUserNotificationCenter::ClickHandler PZUserNotificationCenter::openConversationOnClick(const QString& boardId)
{
    QPointer<PZUserNotificationCenter> self(this);
    return [self, boardId] {
        // The id is empty when the payload names no board; the click then opens nothing.
        if (self && self->m_delegate.get() && !boardId.isEmpty())
            self->m_delegate.get()->userNotificationCenterOpenConversationWithBoardId(self, boardId);
    };
}

PZUserNotificationCenter::ClickHandler PZUserNotificationCenter::openTodoBoardOnClick(const QString& sequence)
{
    QPointer<PZUserNotificationCenter> self(this);
    return [self, sequence] {
        // The sequence comes from the payload's id and is empty when that is missing, in which
        // case nothing is opened.
        if (self && self->m_delegate.get() && !sequence.isEmpty())
            self->m_delegate.get()->userNotificationCenterOpenConversationWithBoardSquence(self, sequence);
    };
}

PZUserNotificationCenter::ReplyHandler PZUserNotificationCenter::replyAsComment(const QString& boardId)
{
    QPointer<PZUserNotificationCenter> self(this);
    return [self, boardId](const QString& text) {
        // The text is passed on as typed, even when empty; only a missing board id holds the reply
        // back.
        if (self && self->m_delegate.get() && !boardId.isEmpty())
            self->m_delegate.get()->userNotificationCenterTypeinTextForBoardId(self, text, boardId);
    };
}

// Blocks in an event loop of its own until the box closes, so other code, even the end of the
// notification center, can run meanwhile. Callers must check their objects again afterwards.
qint64 PZUserNotificationCenter::runModalAlert(const QString& message, const QString& informativeText,
                                               quint64 alertStyle, const QStringList& buttonTitles)
{
    QMessageBox box;
    // The message can hold names and words from the push; as plain text, characters that look like
    // formatting are shown and not interpreted.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informativeText);
    box.setIcon(alertStyle == 0       ? QMessageBox::Warning
                    : alertStyle == 2 ? QMessageBox::Critical
                                      : QMessageBox::Information);
    box.setWindowModality(Qt::ApplicationModal);
    QList<QAbstractButton*> buttons;
    for (const QString& title : buttonTitles)
        buttons.append(box.addButton(title, QMessageBox::ActionRole));
    box.exec();
    // `buttons` is in the order of the titles, so the second of two gives index 1 and code 1001.
    // No clicked button gives -1, returned as 0, which cannot be mistaken for a button.
    const qsizetype index = buttons.indexOf(box.clickedButton());
    return index < 0 ? 0 : 1000 + index;
}
