// Answers to the popup, notification, web and capture reports, and the routes they take.
#include "App/PZAppDelegate.h"

#include "Agent/PZAgentInformation.h"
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
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Transfer/PZUploadLocalWindowController.h"
#include "Transfer/PZUploadRequestManager.h"
#include "Upgrade/PZAutoUpgradeController.h"

#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

// Turns reports from the status popup, search results, notifications, web windows and the upgrade
// controller into application actions. Many popup and search reports hide the popover first and
// then call a route. The routes that open something in the web client check the sign-in state and
// do nothing when signed out. The clip, recorder and local upload controllers are made on first
// use, kept in members and given the same upload request manager. Notification answers that
// concern a board's contents go to the timeline model held by the popup's view controller, so they
// need that controller to exist.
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

// Accepts a JSON object and nothing else. Text that does not parse is dropped, an empty string
// included, and so is valid JSON of another kind: "[1]" parses without an error but fails
// isObject(). The log then gets a description made from the text's length, not the text.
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
    PZUserNotificationCenter* center = PZUserNotificationCenter::defaultUserNotificationCenter();
    // Set before delivery, so that an answer to this notification finds its way to the
    // userNotificationCenter methods below.
    center->setDelegate(this);
    center->deliverNotification(payload);
}

// The controller is made at the first clip and kept for the later ones, which also lets
// showUploadWindowsToFront() reach its upload window.
void PZAppDelegate::clipRectangleScreen()
{
    PZ_LOG_ENTRY();
    if (!m_clipScreenController) {
        m_clipScreenController = std::make_unique<PZClipScreenController>(this);
        // A borrowed pointer: m_uploadRequestManager keeps the ownership, here and in the other
        // controllers that receive it.
        m_clipScreenController->setUploadRequestManager(m_uploadRequestManager.get());
    }
    m_clipScreenController->clipRectangleScreen(PZClipScreenController::mainScreen());
}

// Undoes the minimizing done by webContentWindowControllerClipRectangleScreen(). A clip started
// from the popup ends here too, possibly with no web client loaded, hence the null test.
void PZAppDelegate::clipScreenControllerDidCliped(PZClipScreenController*)
{
    if (PZWebClient* web = m_webClient->loaded())
        web->deminiaturizeAllWindow();
}

// Makes the recorder when there is none, which is the case at the first recording and again after
// cleanupRecordScreen() has let the old one go. Otherwise the existing recorder is used again.
void PZAppDelegate::recordScreen()
{
    PZ_LOG_ENTRY();
    if (!m_recordScreenController) {
        m_recordScreenController = std::make_unique<PZRecordScreenControllerEx>(
            this, m_binderSDK.get(), agentInformation());
        m_recordScreenController->setUploadRequestManager(m_uploadRequestManager.get());
    }
    // The clip controller's choice of main screen serves the recorder as well, so both work on the
    // same screen.
    m_recordScreenController->recordScreen(PZClipScreenController::mainScreen());
}

void PZAppDelegate::recordScreenControllerDidCliped(PZRecordScreenControllerEx*)
{
    if (PZWebClient* web = m_webClient->loaded())
        web->deminiaturizeAllWindow();
}

// Ends the recorder in a fixed order: clean up, cut the delegate, tell about the kept recordings,
// then give up the object. With no recorder it does nothing, so a second call has no effect.
void PZAppDelegate::cleanupRecordScreen()
{
    if (!m_recordScreenController)
        return;
    // The list has to be taken while the recorder is still held, since the member is empty after
    // release().
    const QStringList kept = m_recordScreenController->cleanup();
    // The recorder lives on until its deferred deletion. Without this it could still report here
    // in that time, after the application has finished with it.
    m_recordScreenController->setDelegate(nullptr);
    tellKeptRecordings(kept);
    // Let go a turn later: this may run inside one of the recorder's own alerts.
    m_recordScreenController.release()->deleteLater();
}

// The popover is hidden before the upload starts, so it does not stay open beside the upload's own
// windows. The null test covers a report that comes while there is no popup.
void PZAppDelegate::statusItemPopupViewControllerUploadFile(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    uploadFile();
}

// Hiding comes before clipping, so that the popover is not left over the screen about to be
// clipped.
void PZAppDelegate::statusItemPopupViewControllerClipRectangleScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    clipRectangleScreen();
}

// The same order as for a clip: the popover is told to hide before the recorder starts.
void PZAppDelegate::statusItemPopupViewControllerRecordScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    recordScreen();
}

// Each of the three controllers exists only after its first use, so a missing one simply has no
// window to raise. The call makes none of them.
void PZAppDelegate::showUploadWindowsToFront()
{
    if (m_recordScreenController)
        m_recordScreenController->showUploadWindowToFront();
    if (m_clipScreenController)
        m_clipScreenController->showUploadWindowToFront();
    if (m_uploadLocalWindowController)
        m_uploadLocalWindowController->showUploadWindowToFront();
}

// The popover is hidden even when signed out; the sign-in test guards only the windows. It must
// stay here, because frontTheWindows() makes no such test itself.
void PZAppDelegate::statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    if (userState() != RZUserStateSignedIn)
        return;
    frontTheWindows();
}

// Raises the web window, then the upload windows, then the ring. The ring comes last so that a
// calling meet is not covered by the windows raised before it.
void PZAppDelegate::frontTheWindows()
{
    // The web window's own activation stands for the application's.
    if (PZWebClient* web = m_webClient->client())
        web->showAndOrderFrontWindow();
    showUploadWindowsToFront();
    if (m_ringWindowController)
        m_ringWindowController->orderFront();
}

// Does not hide the popover itself. That happens when a web window becomes key and
// webContentWinodwBecomeKey() or webContentManagerDidDidBecomeKey() runs; when signed out no
// window opens and the popover is left as it is.
void PZAppDelegate::statusItemPopupTopViewControllerOpenTimeline(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    openTimeline();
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

// The popup's logout goes through logoutQuestion(), while the one in the preferences window calls
// logoutMenuClick().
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

// A chosen search result: the popover goes, then the route of the same name.

void PZAppDelegate::globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*,
                                                                       const QString& email)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    startMeetWithEmail(email);
}

void PZAppDelegate::globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*,
                                                                       const QString& email)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    startChatWithEmail(email);
}

// The board id and the sequence go on unchanged, here and in the page and feed reports. The
// sequence names an item within that board, so the two must stay together.
void PZAppDelegate::globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openToDoWithBoardIdAndToDoSequence(boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openPageWithBoardIdAndPageSequence(boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openFeedWithBoardIdAndFeedSequence(boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*,
                                                                       const QString& teamId)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openTeamWithTeamId(teamId);
}

// The routes: each logs, then acts only while signed in.

PZWebClient* PZAppDelegate::signedInWebClient()
{
    // Signed out and no client both give nullptr, so a route needs one null test for the two
    // cases. The state is tested first, so client() is not called at all while signed out.
    return userState() == RZUserStateSignedIn ? m_webClient->client() : nullptr;
}

// True means that the web client was asked to open the timeline, not that a window is already on
// the screen.
bool PZAppDelegate::openTimeline()
{
    PZ_LOG_ENTRY();
    PZWebClient* web = signedInWebClient();
    if (!web)
        return false;
    web->openTimeline();
    return true;
}

// Returns false when signed out or without a web client, and true once the board has been handed
// over. The popup passes this result back to its caller; the notification answers ignore it.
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

// The web client's search actions take the same calls as this class does from the search results.
// The sender is nullptr because no results controller takes part here; the other routes through
// searchActions() do the same.
void PZAppDelegate::startChatWithEmail(const QString& email)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = signedInWebClient())
        web->searchActions()->globalSearchResultViewControllerStartChatWithEmail(nullptr, email);
}

void PZAppDelegate::startMeetWithEmail(const QString& email)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = signedInWebClient())
        web->searchActions()->globalSearchResultViewControllerStartMeetWithEmail(nullptr, email);
}

void PZAppDelegate::joinMeetWithSessionKey(const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    // Done before the sign-in test, so the ring for this meet goes even when the join itself
    // cannot follow. A ring for a different session key stays.
    closeRingWindowWithSessinKey(sessionKey);
    if (PZWebClient* web = signedInWebClient())
        web->joinMeet(sessionKey);
}

void PZAppDelegate::openToDoWithBoardIdAndToDoSequence(const QString& boardId, qint64 sequence)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = signedInWebClient())
        web->searchActions()->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(nullptr, boardId, sequence);
}

void PZAppDelegate::openPageWithBoardIdAndPageSequence(const QString& boardId, qint64 sequence)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = signedInWebClient())
        web->searchActions()->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(nullptr, boardId, sequence);
}

void PZAppDelegate::openFeedWithBoardIdAndFeedSequence(const QString& boardId, qint64 sequence)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = signedInWebClient())
        web->searchActions()->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(nullptr, boardId, sequence);
}

void PZAppDelegate::openTeamWithTeamId(const QString& teamId)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = signedInWebClient())
        web->searchActions()->globalSearchResultViewControllerOpenTeamWithTeamId(nullptr, teamId);
}

void PZAppDelegate::openMeetModule()
{
    PZ_LOG_ENTRY();
    if (userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_webClient->client())
        web->startMeet();
}

// The popover goes first, whatever the route then returns. False tells the popup that the board
// was not handed to a web client.
bool PZAppDelegate::statusItemPopupViewControllerOpenBoardId(PZStatusItemPopupViewController*, const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // The web window the route opens is activated with it.
    return openTopicWithBoardId(boardId);
}

// Closing the ring and testing the sign-in are left to joinMeetWithSessionKey(), which the
// notification's join answer uses too. Both ways of joining therefore behave alike.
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
    openTimeline();
}

void PZAppDelegate::statusItemPopupViewControllerClipFullScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    clipFullScreen();
}

// The model is reached through the popup's view controller, so there is none before that
// controller exists. Callers must test for nullptr on each use.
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

// The notification knows the board by its sequence number, sent as text, so the timeline model has
// to find the board id first. For example "42" becomes the number 42, and the board id found for
// it goes to openTopicWithBoardId().
void PZAppDelegate::userNotificationCenterOpenConversationWithBoardSquence(PZUserNotificationCenter*,
                                                                           const QString& sequence)
{
    PZ_LOG_ENTRY();
    PZTimelineModel* model = timelineModel();
    if (!model)
        return;
    openTopicWithBoardId(model->boardIdWithSequence(sequence.toULongLong()));
}

// The typed reply goes to the timeline model as a comment on the board and not through the web
// client, so answering a notification opens no web window.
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

// Accepting and declining work on the model alone. Neither looks at the sign-in state here; they
// depend on the model being there.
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

// The argument is not used: the windows are brought up whether or not others are visible. The
// return value is true when signed out as well, although nothing is shown then.
bool PZAppDelegate::applicationShouldHandleReopen(bool)
{
    PZ_LOG_ENTRY();
    if (userState() == RZUserStateSignedIn) {
        if (PZWebClient* web = m_webClient->client())
            web->showContentWindow();
        showUploadWindowsToFront();
        if (m_ringWindowController)
            m_ringWindowController->orderFront();
    }
    return true;
}

// Activation raises the ring alone and leaves the order of the other windows to the user.
void PZAppDelegate::applicationDidBecomeActive()
{
    if (m_ringWindowController)
        m_ringWindowController->orderFront();
}

// Keeps the popover from staying open over a web window that has just taken the focus.
void PZAppDelegate::webContentWinodwBecomeKey()
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
}

// Serves both the popup and the web window. The manager and the agent information are set once,
// when the controller is made, and must be in place before its first uploadFile().
void PZAppDelegate::uploadFile()
{
    PZ_LOG_ENTRY();
    if (!m_uploadLocalWindowController) {
        m_uploadLocalWindowController = std::make_unique<PZUploadLocalWindowController>();
        m_uploadLocalWindowController->setUploadRequestManager(m_uploadRequestManager.get());
        m_uploadLocalWindowController->setAgentInformation(agentInformation());
    }
    m_uploadLocalWindowController->uploadFile();
}

void PZAppDelegate::clipFullScreen()
{
    PZ_LOG_ENTRY();
    openMeetModule();
}

// Sets three things for the length of a meet: the flag, the menu logo and the silence of
// notifications. webContentManagerDidLeaveMeet() turns back each of them, so a state added here
// needs its opposite there.
void PZAppDelegate::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = true;
    updateMenuLogoWithUnreadFeedCont(0, true);
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(true);
}

// The count passed for the logo is 0 both on entering and on leaving; the second argument is what
// tells the two apart.
void PZAppDelegate::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = false;
    updateMenuLogoWithUnreadFeedCont(0, false);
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

// clipScreenControllerDidCliped() is the other half of this: it restores the windows minimized
// here.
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

// Unlike the clip and the recording, an upload does not capture the screen, so the web windows
// stay where they are.
void PZAppDelegate::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    uploadFile();
}

// Gives nullptr when no preferences window is open. The controller is deleted after its window
// closes, so the pointer should not be kept.
PZPreferencesWindowController* PZAppDelegate::preferencesWindowController() const
{
    return m_preferencesWindowController;
}

void PZAppDelegate::preferencesWindowControllerWindowWillClose(PZPreferencesWindowController* controller)
{
    PZ_LOG_ENTRY();
    // A late report from a controller that is no longer the current one must not clear the pointer
    // to its successor.
    if (controller != m_preferencesWindowController)
        return;
    m_preferencesWindowController = nullptr;
    // The controller is the caller at this moment. Deleting it at once would return into a
    // destroyed object, so the deletion waits for the event loop.
    controller->deleteLater();
}

// Before setupAutoUpgrade() has run there is no timer to start or stop. Setup reads the stored
// preference itself when it makes the controller.
void PZAppDelegate::preferencesWindowControllerDidStartAutoUpgrade(PZPreferencesWindowController*, bool on)
{
    PZ_LOG("auto upgrade = %d", int(on));
    if (!m_autoUpgradeController)
        return;
    if (on)
        m_autoUpgradeController->startAutoUpgrade();
    else
        m_autoUpgradeController->killUpgradeTimer();
}

// Works once; later calls return at the first test. The controller is made even when automatic
// updates are off, so that the preferences window can turn them on later.
void PZAppDelegate::setupAutoUpgrade()
{
    PZ_LOG_ENTRY();
    if (m_autoUpgradeController)
        return;
    m_autoUpgradeController = std::make_unique<PZAutoUpgradeController>();
    // Comes before the start, so that reports from the first check already have a receiver.
    m_autoUpgradeController->setDelegate(this);
    if (agentInformation()->getPreferencesAutoUpdate())
        m_autoUpgradeController->startAutoUpgrade();
}

// Clears the way for the update: the popup is disabled, the open windows are closed and the dock
// badge is reset to 0. If the update then fails, autoUpgradeControllerUpgradeFailed() enables the
// popup again.
void PZAppDelegate::autoUpgradeControllerNeedUpdate(PZAutoUpgradeController*, bool)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->setEnable(false);
    closeAllOpendWindow();
    updateDockBadgeWithUnreadFeedCount(0);
}

// Makes the application usable again after a failed update. The windows closed for the update are
// not brought back one by one; the timeline opens instead, provided the user is signed in.
void PZAppDelegate::autoUpgradeControllerUpgradeFailed(PZAutoUpgradeController*, const QString& description)
{
    PZ_LOG("upgrade failed: %@", description);
    if (m_statusItemPopup)
        m_statusItemPopup->setEnable(true);
    openTimeline();
}

void PZAppDelegate::onFetchTokenSuccess(const QString& token)
{
    PZ_LOG_ENTRY();
    webJumpToken = token;
    // The waiting list is emptied before any block runs. With two blocks waiting, both get this
    // token from the local copy, and a block that queues another one adds it to the new, empty
    // list instead of changing the list being walked.
    const QList<std::function<void(const QString&)>> blocks = std::exchange(webJumpBlockArray, {});
    for (const auto& block : blocks)
        block(token);
}

// The waiting blocks are dropped without being called, so whoever queued them hears nothing from
// them. A token stored by an earlier success is left in place.
void PZAppDelegate::onFetchTokenFailedWithCode(qint32 code, const QString& message)
{
    PZ_LOG("code =%d, message=%@", code, message);
    webJumpBlockArray.clear();
}

void PZAppDelegate::preferencesWindowControllerLogout(PZPreferencesWindowController*)
{
    logoutMenuClick();
}

// A key without an entry gives an empty string, which stands for no known problem with that
// shortcut.
QString PZAppDelegate::preferencesWindowControllerShortcutProblem(PZPreferencesWindowController*, const QString& key)
{
    return m_hotKeyProblems.value(key);
}
