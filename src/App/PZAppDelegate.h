#pragma once
// The application delegate, the hub: creates the top controllers, owns the
// SDK session, adopts the protocols they report through and turns every user
// action and session event into work.
//
// What a subject keeps and does is an object of its own, which the hub owns
// and forwards to; the controllers still report to the hub:
//   PZAppCapture      the clip, the recorder and the Upload File window
//   PZAppTransfers    the run's one transfer manager and the uploads an
//                     earlier run left unfinished
//   PZAppWebWindows   the web client's loader and its glue to the session,
//                     and the routes into it
//   PZAppAgent        the agent's settings and manager, its set-up window and
//                     the logout step that waits for the unregistration
//   PZAppMeets        the followed meet's roster, the rings still to come,
//                     the ring window shown and its calling sound
//
// The hub is one class in several files, one per concern; new work goes into
// the file of its concern:
//   PZAppDelegate.cpp               start-up, the session and the user states
//   PZAppDelegateMenu.cpp           the menu, the global hot keys, the badge
//                                   and the status image
//   PZAppDelegatePopup.cpp          the popup's reports: attach bar, options,
//                                   search results, timeline rows
//   PZAppDelegateWeb.cpp            the web windows' reports and the routes
//                                   into the web client
//   PZAppDelegateCapture.cpp        capture, recording and the Upload File
//                                   window
//   PZAppDelegateNotifications.cpp  push messages and their notifications
//   PZAppDelegateMeet.cpp           meets: starting and joining one, the
//                                   followed roster's and the ring's reports
//   PZAppDelegatePreferences.cpp    the preferences window and the self-upgrade
//   PZAppDelegateQuit.cpp           quit and logout
// The public list below is grouped by these files, in this order.
//
// Ownership: the hub and its subjects' objects own what they make and delete
// it themselves, through std::unique_ptr members; nothing they own hangs on a
// QObject parent. An object that may go while it is still reporting (the
// sign-in, about, preferences and set-up windows, the profile model, the
// plug-in upgrade, PZAppMeets' ring window) is let go with deleteLater() and
// watched through a QPointer, which the destructor deletes if it is still
// there; the ring window deletes itself once closed. A QPointer also watches
// the popup's content, which the popup owns. Delegates are never owned. Shared objects are
// looked up in src/App and in main() only, and handed to what the hub
// creates; the run's one transfer manager, agent settings and agent manager
// are the hub's own, kept by PZAppTransfers and PZAppAgent.
#include "App/PZAboutWindowController.h"
#include "Agent/PZAgentManagerDelegate.h"
#include "App/PZUserNotificationCenterDelegate.h"
#include "Capture/Clip/PZClipScreenControllerDelegate.h"
#include "Capture/Record/PZRecordScreenControllerExDelegate.h"
#include "MeetRing/PZMeetRingRequestWindowControllerDelegate.h"
#include "Popup/HUStatusItemPopupDelegate.h"
#include "Preferences/PZPreferencesWindowControllerDelegate.h"
#include "Popup/PZStatusItemPopupTopViewController.h"
#include "Popup/PZStatusItemPopupTopViewControllerDelegate.h"
#include "Popup/PZStatusItemPopupViewControllerDelegate.h"
#include "App/PZUserStoryViewControllerDelegate.h"
#include "SDK/QoBinderApp.h"
#include "SDK/UserMeetStatusDelegate.h"
#include "SelfUpgrade/PZAutoUpgradeControllerDelegate.h"
#include "SDK/UserProfileModel.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "SDK/UserProfileModelDelegate.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

class DockTile;
class HUStatusItemPopup;
class QAction;
class QMenu;
class PZTimelineModel;
class PZClipScreenController;
class PZRecordScreenControllerEx;
class PZPluginUpgradeController;
class PZAutoUpgradeController;
class PZUploadLocalWindowController;
class PZAppCapture;
class PZUploadRequestManager;
class PZAppTransfers;
class PZAgentInformation;
class PZAgentManager;
class PZAppAgent;
class PZPreferencesWindowController;
class PZWebClient;
class PZWebClientLoader;
class PZAppWebWindows;
class PZAppMeets;
class PZUserStoryWindowController;
class RiZevadoRED;

class PZAppDelegate : public QObject,
                      public QoBinderApp,
                      public PZUserNotificationCenterDelegate,
                      public HUStatusItemPopupDelegate,
                      public UserProfileModelDelegate,
                      public PZUserStoryViewControllerDelegate,
                      public PZAgentManagerDelegate,
                      public PZStatusItemPopupViewControllerDelegate,
                      public PZWebContentManagerDelegate,
                      public PZWebContentWindowControllerActionsDelegate,
                      public PZClipScreenControllerDelegate,
                      public PZRecordScreenControllerExDelegate,
                      public PZPreferencesWindowControllerDelegate,
                      public PZStatusItemPopupTopViewControllerDelegate,
                      public PZGlobalSearchResultViewControllerActionDelegate,
                      public UserMeetStatusDelegate,
                      public PZMeetRingRequestWindowControllerDelegate,
                      public PZAutoUpgradeControllerDelegate {
    Q_OBJECT
public:
    // PZAppDelegate.cpp: start-up, the session and the user states.
    explicit PZAppDelegate(QObject* parent = nullptr);
    ~PZAppDelegate() override;

    void applicationWillFinishLaunching();
    // The status item with its menu, and nothing else; applicationDidFinishLaunching()
    // shows it first if it is not shown yet, then titles the menu's items (a
    // menu opened before that is titled as it opens).
    void showStatusItem();
    // Runs `then` on the loop's turn after the status item's icon was first
    // drawn, so that the rest of the start does not hold back the icon; at
    // once when this process cannot see the drawing, and after
    // kFirstPaintWaitMs at the latest (a host that never maps the icon).
    void afterStatusItemPainted(std::function<void()> then);
    static constexpr int kFirstPaintWaitMs = 500;
    void applicationDidFinishLaunching();
    // A URL handed over by a later launch; it never signs in.
    void handleGetURLEvent(const QUrl& url);

    void setupBinderSDK();
    void setUpCrashCatcher();
    void setUpShareExtension() {}
    void cleanupShareExtension() {}

    // QoBinderApp
    void onConnected() override;
    void onDisconnected() override;
    void onUserStateChanged(qint32 state) override;

    // The one transfer manager: every upload and download of the run goes through it.
    PZUploadRequestManager* uploadRequestManager() const;
    // The agent's settings and manager, one each for the run (PZAppAgent).
    PZAgentInformation* agentInformation() const;
    PZAgentManager* agentManager() const;

    // PZUserStoryViewControllerDelegate
    void userStoryViewControllerBeginLogin(PZUserStoryViewController* controller) override;
    void userStoryViewControllerLoginFinished(PZUserStoryViewController* controller) override;
    void userStoryViewControllerLoginCancle(PZUserStoryViewController* controller) override;

    PZUserStoryWindowController* userStoryWindowController() const;

    RiZevadoRED* binderSDK() const { return m_binderSDK.get(); }
    PZWebClientLoader* webClient() const;
    QMenu* firstMenu() const { return m_firstMenu.get(); }
    // 0 without a session.
    qint32 userState() const;

    // User states.
    void closeAllOpendWindow();
    void setUpPluginAutoUpgrade();
    void updateUserCap();
    // The upload limit in bytes, for uploads and recordings.
    quint64 userCap() const { return m_userCap; }

    // UserProfileModelDelegate
    void onReadUserCapSuccess(const QVariantMap& cap) override;
    void onReadUserCapFailed(qint32 code, const QString& message) override;
    void userUpdated() override;
    UserProfileModel* userProfileModel() const { return m_userProfileModel; }

    // PZAgentManagerDelegate: the start is only logged; the unregistration
    // before a logout (PZAppDelegateQuit.cpp) runs the waiting logout step
    // either way.
    bool respondsToAgentReport(Report report) const override;
    void agentManagerStartAgentSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerStartAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;

    // PZAppDelegateMenu.cpp: the menu, the hot keys, the badge and the status image.
    // HUStatusItemPopupDelegate
    void statusItemPopupMouseClick(HUStatusItemPopup* popup) override;
    void statusItemPopupWillShow(HUStatusItemPopup* popup) override;
    void statusItemPopupDidShow(HUStatusItemPopup* popup) override;
    void statusItemPopupDidClose(HUStatusItemPopup* popup) override;

    // Menu actions.
    void preferencesMenuClick();
    void aboutMenuClick();
    void logoutMenuClick();
    void uploadFileMenuClick();
    void captureScreenMenuClick();
    void recordScreenClipMenuClick();
    void meetMenuClick();
    void upgradeMenuClick();
    void hideMenuClick();
    void quitMenuClick();
    bool validateMenuItem(const QAction* item) const;
    void validateMenuItems();

    // Global hot keys and their menu items.
    void setupShortcuts();
    // Runs the action of a hot key by its identifier ("clipScreen"), as a
    // launch with "--action" asks; false for a name that is none. Signed out,
    // an action offers the sign-in and is carried out once signed in.
    bool performAction(const QString& identifier);
    // The identifiers performAction() knows.
    static QStringList actionNames();
    // The action waiting for the sign-in, or empty.
    QString actionAfterSignIn() const { return m_actionAfterSignIn; }
    void observeValueForKeyPath(const QString& key);
    // The shortcuts that could not be registered, with why.
    QHash<QString, QString> hotKeyProblems() const { return m_hotKeyProblems; }

    void updateDockBadgeWithUnreadFeedCount(qint64 count);
    void updateMenuLogoWithUnreadFeedCont(qint64 count, bool inMeet);
    void statusItemPopupViewControllerUnreadCount(PZStatusItemPopupViewController*, qint64 count) override;
    void statusItemPopupViewControllerResizeContent(PZStatusItemPopupViewController*, const QSizeF& size) override;
    void statusItemPopupTopViewControllerResizeContent(PZStatusItemPopupTopViewController*, const QSizeF& size) override;
    // Null until the first badge.
    DockTile* dockTile() const { return m_dockTile.get(); }

    HUStatusItemPopup* statusItemPopup() const { return m_statusItemPopup.get(); }
    PZAboutWindowController* aboutWindowController() const { return m_aboutWindowController; }

    // PZAppDelegatePopup.cpp: the popup's reports.
    // The attach bar of the popup.
    void statusItemPopupViewControllerUploadFile(PZStatusItemPopupViewController*) override;
    void statusItemPopupViewControllerClipRectangleScreen(PZStatusItemPopupViewController*) override;
    void statusItemPopupViewControllerRecordScreen(PZStatusItemPopupViewController*) override;
    // The popup's options menu.
    void statusItemPopupTopViewControllerOpenPreference(PZStatusItemPopupTopViewController*) override;
    void statusItemPopupTopViewControllerAbout(PZStatusItemPopupTopViewController*) override;
    void statusItemPopupTopViewControllerLogout(PZStatusItemPopupTopViewController*) override;
    void statusItemPopupTopViewControllerClose(PZStatusItemPopupTopViewController*) override;
    // The popup's logo.
    void statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*) override;

    // PZGlobalSearchResultViewControllerActionDelegate: the popover's search results.
    void globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email) override;
    void globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email) override;
    void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override;
    void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override;
    void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                            const QString& boardId, qint64 sequence) override;
    void globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId) override;

    // The timeline's rows.
    bool statusItemPopupViewControllerOpenBoardId(PZStatusItemPopupViewController*, const QString& boardId) override;
    void statusItemPopupViewControllerJoinMeetWithSessionKey(PZStatusItemPopupViewController*,
                                                             const QString& sessionKey) override;
    void statusItemPopupViewControllerStartMeetWithBoardId(PZStatusItemPopupViewController*,
                                                           const QString& boardId) override;
    void statusItemPopupViewControllerOpenModel(PZStatusItemPopupViewController*) override;
    void statusItemPopupViewControllerOpenTimeline(PZStatusItemPopupViewController*) override;
    void statusItemPopupViewControllerClipFullScreen(PZStatusItemPopupViewController*) override;
    void statusItemPopupTopViewControllerOpenTimeline(PZStatusItemPopupTopViewController*) override;
    // The timeline model behind the popover, when the popup exists.
    PZTimelineModel* timelineModel() const;

    // PZAppDelegateWeb.cpp: the web windows.
    // PZWebContentManagerDelegate
    void webContentManagerDidDidBecomeKey(PZWebContentManager* manager) override;
    // Says what went and offers to open it again.
    void webContentManagerDidLoseWindows(PZWebContentManager* manager, const QList<PZWebClient::Window>& windows,
                                         const QStringList& downloads) override;

    // PZWebContentWindowControllerActionsDelegate
    void webContentWindowControllerClipFullScreen(PZWebContentWindowController* controller) override;
    void webContentWindowControllerClipRectangleScreen(PZWebContentWindowController* controller) override;
    void webContentWindowControllerRecordScreen(PZWebContentWindowController* controller) override;
    void webContentWindowControllerUploadFile(PZWebContentWindowController* controller) override;

    // A later launch without a URL (the desktop's launcher clicked again).
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // Routes into the web client; each acts only while signed in.
    bool openTimeline();
    bool openTopicWithBoardId(const QString& boardId);
    void startChatWithEmail(const QString& email);
    void openToDoWithBoardIdAndToDoSequence(const QString& boardId, qint64 sequence);
    void openPageWithBoardIdAndPageSequence(const QString& boardId, qint64 sequence);
    void openFeedWithBoardIdAndFeedSequence(const QString& boardId, qint64 sequence);
    void openTeamWithTeamId(const QString& teamId);
    // The application became the active one: the ring comes forward.
    void applicationDidBecomeActive();
    void webContentWinodwBecomeKey();

    // A web token asked of the session; nothing waits on one.
    void onFetchTokenSuccess(const QString& token) override;
    void onFetchTokenFailedWithCode(qint32 code, const QString& message) override;

    // PZAppDelegateCapture.cpp: capture and recording.
    // User actions; the menu guards them by state, the hot keys do not.
    virtual void clipRectangleScreen();
    virtual void recordScreen();
    virtual void uploadFile();
    void clipFullScreen();

    // PZClipScreenControllerDelegate
    void clipScreenControllerDidCliped(PZClipScreenController* controller) override;
    PZClipScreenController* clipScreenController() const;
    // PZRecordScreenControllerExDelegate: a recording's selection was cancelled or its movie is done.
    void recordScreenControllerDidCliped(PZRecordScreenControllerEx* controller) override;
    // Made on the first record request.
    PZRecordScreenControllerEx* recordScreenController() const;
    // The Upload File window, made on the first upload request.
    PZUploadLocalWindowController* uploadLocalWindowController() const;

    // PZAppDelegateNotifications.cpp: push messages and their notifications.
    // QoBinderApp
    void onNotification(const QString& json) override;
    // Clicks, buttons and replies on push notifications.
    void userNotificationCenterOpenConversationWithBoardId(PZUserNotificationCenter*, const QString& boardId) override;
    void userNotificationCenterOpenConversationWithBoardSquence(PZUserNotificationCenter*,
                                                                const QString& sequence) override;
    void userNotificationCenterTypeinTextForBoardId(PZUserNotificationCenter*, const QString& text,
                                                    const QString& boardId) override;
    void userNotificationCenterJoinMeet(PZUserNotificationCenter*, const QString& sessionKey) override;
    void userNotificationCenterAcceptBoardWithId(PZUserNotificationCenter*, const QString& boardId) override;
    void userNotificationCenterDeclineBoardWithId(PZUserNotificationCenter*, const QString& boardId) override;

    // PZAppDelegateMeet.cpp: meets.
    virtual void openMeetModule();
    void startMeetWithEmail(const QString& email);
    // Closes the ring of that meet first, signed in or not.
    void joinMeetWithSessionKey(const QString& sessionKey);
    // PZWebContentManagerDelegate
    void webContentManagerDidEnterMeet(PZWebContentManager* manager) override;
    void webContentManagerDidLeaveMeet(PZWebContentManager* manager) override;

    // Incoming meets: the timeline's and the notifications' requests.
    void statusItemPopupViewControllerRequestJoinMeet(PZStatusItemPopupViewController*, const CUserBoardPtr& board) override;
    void statusItemPopupViewControllerUnRequestJoinMeet(PZStatusItemPopupViewController*, const CUserBoardPtr& board) override;
    void userNotificationCenterRequestJoinMeet(PZUserNotificationCenter*, const QString& sessionKey) override;
    // The delayed ring of a meet the timeline reported (the argument is the binder).
    void setupRingWindowWithSessinKey(const CUserBoardPtr& board);
    // UserMeetStatusDelegate: the user's own roster entries in the followed meet.
    void onUserRosterEnter(const CSessionRosterPtr& roster) override;
    void onUserRosterLeft(const CSessionRosterPtr& roster) override;
    void onUserNotJoin() override;
    void onSessionEnded() override;
    // PZMeetRingRequestWindowControllerDelegate
    void meetRingRequestWindowControllerAcceptMeetBoard(PZMeetRingRequestWindowController* controller,
                                                        const CUserBoardPtr& board) override;
    void meetRingRequestWindowControllerDeclineMeetBoard(PZMeetRingRequestWindowController* controller,
                                                         const CUserBoardPtr& board) override;
    // The followed meet, the rings still to come and the ring shown.
    PZAppMeets* meets() const { return m_meets.get(); }

    // PZAppDelegatePreferences.cpp: the preferences window and the self-upgrade.
    PZPreferencesWindowController* preferencesWindowController() const;
    void preferencesWindowControllerWindowWillClose(PZPreferencesWindowController* controller) override;
    void preferencesWindowControllerDidStartAutoUpgrade(PZPreferencesWindowController* controller, bool on) override;
    void preferencesWindowControllerLogout(PZPreferencesWindowController* controller) override;
    QString preferencesWindowControllerShortcutProblem(PZPreferencesWindowController* controller, const QString& key) override;
    // The self-upgrade: nothing calls setupAutoUpgrade(), so no controller is made.
    void setupAutoUpgrade();
    void autoUpgradeControllerNeedUpdate(PZAutoUpgradeController* controller, bool needUpdate) override;
    void autoUpgradeControllerUpgradeFailed(PZAutoUpgradeController* controller, const QString& description) override;
    PZAutoUpgradeController* autoUpgradeController() const { return m_autoUpgradeController.get(); }

    // PZAppDelegateQuit.cpp: quit and logout.
    enum class TerminateReply { TerminateNow,
                                TerminateCancel };
    void terminate();
    // SIGTERM or SIGINT: the quit path without the question; running transfers are dropped.
    void terminateOnSignal(int signal);
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    void logoutQuestion();
    void cleanupUserProfile();
    void cleanupBinderSDK();
    void cleanAutoUpgrade();
    // UserProfileModelDelegate
    void onUserLogoutSuccess() override;
    void onUserLogoutFailed(qint32 code, const QString& message) override;
    // PZAgentManagerDelegate: the unregistration before a logout.
    void agentManagerUnregisterAgentSuccess(PZAgentManager* manager, const QString& agentId) override;
    void agentManagerUnregisterAgentFailedWithMessage(PZAgentManager* manager, qint32 code, const QString& message) override;

    // The application menu's items, owned by its menu.
    QAction* preferenceMenuItem() const { return m_preferenceMenuItem; }
    QAction* logoutMenuItem() const { return m_logoutMenuItem; }
    QAction* uploadFileMenuItem() const { return m_uploadFileMenuItem; }
    QAction* captureScreenMenuItem() const { return m_captureScreenMenuItem; }
    QAction* recordScreenMenuItem() const { return m_recordScreenMenuItem; }
    QAction* meetMenuItem() const { return m_meetMenuItem; }
    QAction* checkUpdatesMenuItem() const { return m_checkUpdatesMenuItem; }
    QAction* aboutMenuItem() const { return m_aboutMenuItem; }
    QAction* quitMenuItem() const { return m_quitMenuItem; }
    // The status image's frames while the session connects.
    const QList<QImage>& statusItemRefreshImages() const { return m_statusItemRefreshImages; }
    // Signed in during this run, until the next sign-out.
    bool isUserLogin() const { return m_isUserLogin; }

private:
    QAction* m_preferenceMenuItem = nullptr;
    QAction* m_logoutMenuItem = nullptr;
    QAction* m_uploadFileMenuItem = nullptr;
    QAction* m_captureScreenMenuItem = nullptr;
    QAction* m_recordScreenMenuItem = nullptr;
    QAction* m_meetMenuItem = nullptr;
    QAction* m_checkUpdatesMenuItem = nullptr;
    QAction* m_aboutMenuItem = nullptr;
    QAction* m_quitMenuItem = nullptr;
    QAction* m_hideMenuItem = nullptr;
    QList<QImage> m_statusItemRefreshImages;
    bool m_isUserLogin = false;
    void buildMenu();
    void connectMenuActions();
    void titleMenuItems();
    void setUpPopupViewController();
    void setUpStatusItemPopup();
    void enterSignedIn();
    void enterSigningIn();
    void enterSignedOut();
    void retitleLogoutMenuItem();
    void logoutConfirmed();
    bool isTransferRunning() const;
    // The program's transfers and the web windows' downloads.
    void cancelAllTransfers();

    std::unique_ptr<QMenu> m_firstMenu;
    std::unique_ptr<RiZevadoRED> m_binderSDK;
    std::unique_ptr<PZAppWebWindows> m_web;
    std::unique_ptr<PZAppAgent> m_agent;
    std::unique_ptr<PZAppTransfers> m_transfers;
    std::unique_ptr<HUStatusItemPopup> m_statusItemPopup;
    QPointer<PZStatusItemPopupTopViewController> m_popupViewController;
    std::unique_ptr<DockTile> m_dockTile;
    QPointer<PZAboutWindowController> m_aboutWindowController;
    QPointer<PZPreferencesWindowController> m_preferencesWindowController;
    QPointer<UserProfileModel> m_userProfileModel;
    quint64 m_userCap = 0;
    QHash<QString, QString> m_hotKeyProblems;
    bool m_shortcutsObserved = false;
    bool m_menuTitled = false;
    bool m_terminated = false;
    bool m_inMeet = false;
    void showNewSignInWindow();
    // Signed out (once the start has made the session), an action's window
    // would lead nowhere: the sign-in comes forward instead and the action
    // waits for it. True when the action is to wait.
    bool offerSignInInstead(const QString& action);
    QString m_actionAfterSignIn;
    // Brings the waiting sign-in window back, or a new one when it went.
    void showSignInWindow();
    void closeSignInWindow();

    // Brings the web windows, the upload windows and the ring to the front.
    void frontTheWindows();
    std::unique_ptr<PZAppMeets> m_meets;

    QPointer<PZUserStoryWindowController> m_userStoryWindowController;
    QPointer<PZPluginUpgradeController> m_pluginUpgradeController;
    std::unique_ptr<PZAppCapture> m_capture;
    std::unique_ptr<PZAutoUpgradeController> m_autoUpgradeController;
    // Quit and sign-out: a running recording is stopped and its movie waited for.
    void cleanupRecordScreen();
    // Where the recordings the user could not save went (quit, sign-out, an earlier run).
    void tellKeptRecordings(const QStringList& kept);
};
