// Answers to the popup, notification, web and capture reports, and the routes they take.
#include "App/PZAppDelegate.h"

#include "App/PZPushMessage.h"
#include "App/PZShellRules.h"
#include "App/PZUserNotificationCenter.h"
#include "App/PZUserStoryWindowController.h"
#include "Agent/PZAgentInformation.h"
#include "Capture/PZClipScreenController.h"
#include "Capture/PZRecordScreenControllerEx.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClientLoader.h"
#include "Platform/Bundle.h"
#include "Popup/HUStatusItemPopup.h"
#include "Preferences/PZPreferencesWindowController.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Transfer/PZUploadLocalWindowController.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>

void PZAppDelegate::handleGetURLEvent(const QUrl& url)
{
    // The query carries the sign-in token: never log the URL itself.
    PZ_LOG("received a URL event");
    if (!url.isValid())
        return;
    // Never a sign-in: the sign-on window takes its return from its own page.
    if (!m_userStoryWindowController) {
        PZ_LOG("no sign-in window, the URL is dropped");
        return;
    }
    m_userStoryWindowController->receiveURLFromOutside(url);
}

void PZAppDelegate::onNotification(const QString& json)
{
    // One parse; the log form comes from the parsed object and hides the
    // meet's session key and the message's words.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        PZ_LOG("parse onNotification failed: %@", PZPushMessage::unparsedDescription(json.size()));
        return;
    }
    const QJsonObject payload = document.object();
    PZ_LOG("json = %@", PZPushMessage::logDescription(payload));
    PZUserNotificationCenter::defaultUserNotificationCenter()->deliverNotification(payload);
}

void PZAppDelegate::clipRectangleScreen()
{
    PZ_LOG_ENTRY();
    if (!m_clipScreenController)
        m_clipScreenController = std::make_unique<PZClipScreenController>(this);
    m_clipScreenController->clipRectangleScreen(PZClipScreenController::mainScreen());
}

void PZAppDelegate::clipScreenControllerDidCliped(PZClipScreenController*)
{
    if (PZWebClient* web = m_webClient->loaded())
        web->deminiaturizeAllWindow();
}

void PZAppDelegate::recordScreen()
{
    PZ_LOG_ENTRY();
    if (!m_recordScreenController)
        m_recordScreenController = std::make_unique<PZRecordScreenControllerEx>(
            this, m_binderSDK.get(), PZAgentInformation::sharedInfomation());
    m_recordScreenController->recordScreen(PZClipScreenController::mainScreen());
}

void PZAppDelegate::recordScreenControllerDidCliped(PZRecordScreenControllerEx*)
{
    if (PZWebClient* web = m_webClient->loaded())
        web->deminiaturizeAllWindow();
}

void PZAppDelegate::cleanupRecordScreen()
{
    if (!m_recordScreenController)
        return;
    m_recordScreenController->cleanup();
    m_recordScreenController->setDelegate(nullptr);
    // Let go a turn later: this may run inside one of the recorder's own alerts.
    m_recordScreenController.release()->deleteLater();
}

void PZAppDelegate::statusItemPopupViewControllerUploadFile(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    uploadFile();
}

void PZAppDelegate::statusItemPopupViewControllerClipRectangleScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    clipRectangleScreen();
}

void PZAppDelegate::statusItemPopupViewControllerRecordScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    recordScreen();
}

void PZAppDelegate::showUploadWindowsToFront()
{
    if (m_recordScreenController)
        m_recordScreenController->showUploadWindowToFront();
    if (m_clipScreenController)
        m_clipScreenController->showUploadWindowToFront();
    if (m_uploadLocalWindowController)
        m_uploadLocalWindowController->showUploadWindowToFront();
}

void PZAppDelegate::statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_webClient->client())
        web->showAndOrderFrontWindow();
    showUploadWindowsToFront();
}

void PZAppDelegate::statusItemPopupTopViewControllerOpenPreference(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    preferencesMenuClick();
}

void PZAppDelegate::statusItemPopupTopViewControllerAbout(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    aboutMenuClick();
}

void PZAppDelegate::statusItemPopupTopViewControllerLogout(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    logoutQuestion();
}

void PZAppDelegate::statusItemPopupTopViewControllerClose(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    terminate();
}

// A chosen search result: the popover goes, the web window opens the route.

void PZAppDelegate::globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController* controller,
                                                                       const QString& email)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (PZWebClient* web = m_webClient->client())
        web->searchActions()->globalSearchResultViewControllerStartMeetWithEmail(controller, email);
}

void PZAppDelegate::globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController* controller,
                                                                       const QString& email)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (PZWebClient* web = m_webClient->client())
        web->searchActions()->globalSearchResultViewControllerStartChatWithEmail(controller, email);
}

void PZAppDelegate::globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController* controller,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (PZWebClient* web = m_webClient->client())
        web->searchActions()->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(controller, boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController* controller,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (PZWebClient* web = m_webClient->client())
        web->searchActions()->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(controller, boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController* controller,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (PZWebClient* web = m_webClient->client())
        web->searchActions()->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(controller, boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController* controller,
                                                                       const QString& teamId)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (PZWebClient* web = m_webClient->client())
        web->searchActions()->globalSearchResultViewControllerOpenTeamWithTeamId(controller, teamId);
}

bool PZAppDelegate::openTopicWithBoardId(const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (userState() != RZUserStateSignedIn)
        return false;
    PZWebClient* web = m_webClient->client();
    if (!web)
        return false;
    web->openBoard(boardId);
    return true;
}

void PZAppDelegate::joinMeetWithSessionKey(const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    if (userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_webClient->client())
        web->joinMeet(sessionKey);
}

void PZAppDelegate::openMeetModule()
{
    PZ_LOG_ENTRY();
    if (userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_webClient->client())
        web->startMeet();
}

bool PZAppDelegate::statusItemPopupViewControllerOpenBoardId(PZStatusItemPopupViewController*, const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    return openTopicWithBoardId(boardId);
}

void PZAppDelegate::statusItemPopupViewControllerJoinMeetWithSessionKey(PZStatusItemPopupViewController*,
                                                                        const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    joinMeetWithSessionKey(sessionKey);
}

void PZAppDelegate::statusItemPopupViewControllerStartMeetWithBoardId(PZStatusItemPopupViewController*, const QString&)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::statusItemPopupViewControllerOpenModel(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    openMeetModule();
}

void PZAppDelegate::statusItemPopupViewControllerOpenTimeline(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_webClient->client())
        web->openTimeline();
}

PZTimelineModel* PZAppDelegate::timelineModel() const
{
    return m_popupViewController ? m_popupViewController->timelineModel() : nullptr;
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

bool PZAppDelegate::applicationShouldHandleReopen(bool)
{
    PZ_LOG_ENTRY();
    if (userState() == RZUserStateSignedIn) {
        if (PZWebClient* web = m_webClient->client())
            web->showContentWindow();
        showUploadWindowsToFront();
    }
    return true;
}

void PZAppDelegate::uploadFile()
{
    PZ_LOG_ENTRY();
    if (!m_uploadLocalWindowController)
        m_uploadLocalWindowController = std::make_unique<PZUploadLocalWindowController>();
    m_uploadLocalWindowController->uploadFile();
}

void PZAppDelegate::clipFullScreen()
{
    PZ_LOG_ENTRY();
    openMeetModule();
}

void PZAppDelegate::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = true;
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_yellow")));
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(true);
}

void PZAppDelegate::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = false;
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_black")));
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(false);
}

void PZAppDelegate::webContentManagerDidDidBecomeKey(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
}

void PZAppDelegate::webContentWindowControllerClipFullScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = m_webClient->loaded())
        web->minimizeAllWindow();
    clipFullScreen();
}

void PZAppDelegate::webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    // The web windows come back when the clip ends or is cancelled.
    if (PZWebClient* web = m_webClient->loaded())
        web->minimizeAllWindow();
    clipRectangleScreen();
}

void PZAppDelegate::webContentWindowControllerRecordScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    // The web windows come back when the recording ends or is cancelled.
    if (PZWebClient* web = m_webClient->loaded())
        web->minimizeAllWindow();
    recordScreen();
}

void PZAppDelegate::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    uploadFile();
}

PZPreferencesWindowController* PZAppDelegate::preferencesWindowController() const
{
    return m_preferencesWindowController;
}

void PZAppDelegate::preferencesWindowControllerWindowWillClose(PZPreferencesWindowController* controller)
{
    PZ_LOG_ENTRY();
    if (controller != m_preferencesWindowController)
        return;
    m_preferencesWindowController = nullptr;
    controller->deleteLater();
}

void PZAppDelegate::preferencesWindowControllerDidStartAutoUpgrade(PZPreferencesWindowController*, bool on)
{
    // No self-upgrade controller is made, so there is nothing to start or stop.
    PZ_LOG("auto upgrade = %d", int(on));
}

void PZAppDelegate::preferencesWindowControllerLogout(PZPreferencesWindowController*)
{
    logoutMenuClick();
}

QString PZAppDelegate::preferencesWindowControllerShortcutProblem(PZPreferencesWindowController*, const QString& key)
{
    return m_hotKeyProblems.value(key);
}
