// Push messages and the answers to their notifications.
#include "App/PZAppDelegate.h"

#include "Push/PZPushMessage.h"
#include "App/PZUserNotificationCenter.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Popup/PZStatusItemPopupViewController.h"

#include <QJsonDocument>
#include <QJsonObject>

// Turns a push message into a desktop notification and carries out the user's answer to it.
// Opening a conversation ends in openTopicWithBoardId, and joining a meet in
// joinMeetWithSessionKey. A typed reply, an accepted board and a declined one go to the popup's
// timeline model, and nothing happens while there is none.
void PZAppDelegate::onNotification(const QString& json)
{
    // One parse; the log form comes from the parsed object and hides the
    // meet's session key and the message's words.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Valid JSON can also be an array, hence the second test. The log gets a description made from
    // the text's length, so the unparsed content stays out of it.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        PZ_LOG("parse onNotification failed: %@", PZPushMessage::unparsedDescription(json.size()));
        return;
    }
    const QJsonObject payload = document.object();
    PZ_LOG("json = %@", PZPushMessage::logDescription(payload));
    PZUserNotificationCenter* center = PZUserNotificationCenter::defaultUserNotificationCenter();
    // Set before the delivery, so that the answer to this very message already has a receiver.
    center->setDelegate(this);
    center->deliverNotification(payload);
}

void PZAppDelegate::userNotificationCenterOpenConversationWithBoardId(PZUserNotificationCenter*,
                                                                      const QString& boardId)
{
    PZ_LOG_ENTRY();
    openTopicWithBoardId(boardId);
}

void PZAppDelegate::userNotificationCenterOpenConversationWithBoardSquence(PZUserNotificationCenter*,
                                                                           const QString& sequence)
{
    PZ_LOG_ENTRY();
    PZTimelineModel* model = timelineModel();
    if (!model)
        return;
    // The model translates the sequence into a board id. "42" is looked up as 42; text that is not
    // a number converts to 0 and is looked up as 0.
    openTopicWithBoardId(model->boardIdWithSequence(sequence.toULongLong()));
}

void PZAppDelegate::userNotificationCenterTypeinTextForBoardId(PZUserNotificationCenter*, const QString& text,
                                                               const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (PZTimelineModel* model = timelineModel())
        model->addComment(text, boardId);
}

void PZAppDelegate::userNotificationCenterJoinMeet(PZUserNotificationCenter*, const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    joinMeetWithSessionKey(sessionKey);
}

void PZAppDelegate::userNotificationCenterAcceptBoardWithId(PZUserNotificationCenter*, const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (PZTimelineModel* model = timelineModel())
        model->acceptBoard(boardId);
}

void PZAppDelegate::userNotificationCenterDeclineBoardWithId(PZUserNotificationCenter*, const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (PZTimelineModel* model = timelineModel())
        model->rejectBoard(boardId);
}
