#include "App/PZAppDelegate.h"

#include "App/PZAboutWindowController.h"
#include "App/PZPushMessage.h"
#include "App/PZShellRules.h"
#include "App/PZUserNotificationCenter.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "App/PZUserStoryWindowController.h"
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "Agent/PZSetUpAgentWindowController.h"
#include "Capture/PZClipScreenController.h"
#include "Helpers/Categories/StringExtension.h"
#include "Helpers/Utilities/PZCrashReport.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/Bundle.h"
#include "Platform/DockTile.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Popover.h"
#include "Platform/StatusItemWindow.h"
#include "Platform/StringFormat.h"
#include "Platform/UserDefaults.h"
#include "Popup/HUStatusItemPopup.h"
#include "SDK/RiZevadoRED.h"
#include "Transfer/PZUploadLocalWindowController.h"
#include "Transfer/PZUploadRequestManager.h"
#include "WebClient/PZWebDownloadHandoff.h"
#include "Upgrade/PZPluginUpgradeController.h"
#include "WebClient/PZWebContentManager.h"
#include "SDK/UserProfileModel.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QNetworkRequest>
#include <QWidget>

namespace {

// The four global hot keys: the user-defaults key each shortcut is stored
// under, the action it runs and the menu item that shows it.
struct HotKeyEntry {
    const char* key;
    void (PZAppDelegate::*action)();
    QAction* PZAppDelegate::*menuItem;
};

const HotKeyEntry kHotKeys[] = {
    {"clipScreen", &PZAppDelegate::clipRectangleScreen, &PZAppDelegate::captureScreenMenuItem},
    {"meet", &PZAppDelegate::clipFullScreen, &PZAppDelegate::meetMenuItem},
    {"recordScreen", &PZAppDelegate::recordScreen, &PZAppDelegate::recordScreenMenuItem},
    {"uploadFile", &PZAppDelegate::uploadFile, &PZAppDelegate::uploadFileMenuItem},
};

}  // namespace

PZAppDelegate::PZAppDelegate(QObject* parent)
    : QObject(parent)
{
    buildMenu();
    connectMenuActions();
    m_dockTile = new DockTile(this);
}

PZAppDelegate::~PZAppDelegate()
{
    if (m_webContentManager) {
        m_webContentManager->setDelegate(nullptr);
        m_webContentManager->setActionsDelegate(nullptr);
    }
    delete m_clipScreenController;
    delete m_statusItemPopup;
    if (m_userProfileModel) {
        m_userProfileModel->cleanup();
        delete m_userProfileModel;
    }
    delete m_aboutWindowController;
    delete m_userStoryWindowController;
    delete m_firstMenu;
}

void PZAppDelegate::connectMenuActions()
{
    connect(preferenceMenuItem, &QAction::triggered, this, &PZAppDelegate::preferencesMenuClick);
    connect(aboutMenuItem, &QAction::triggered, this, &PZAppDelegate::aboutMenuClick);
    connect(logoutMenuItem, &QAction::triggered, this, &PZAppDelegate::logoutMenuClick);
    connect(uploadFileMenuItem, &QAction::triggered, this, &PZAppDelegate::uploadFileMenuClick);
    connect(captureScreenMenuItem, &QAction::triggered, this, &PZAppDelegate::captureScreenMenuClick);
    connect(recordScreenMenuItem, &QAction::triggered, this, &PZAppDelegate::recordScreenClipMenuClick);
    connect(meetMenuItem, &QAction::triggered, this, &PZAppDelegate::meetMenuClick);
    connect(checkUpdatesMenuItem, &QAction::triggered, this, &PZAppDelegate::upgradeMenuClick);
    connect(hideMenuItem, &QAction::triggered, this, &PZAppDelegate::hideMenuClick);
    connect(quitMenuItem, &QAction::triggered, this, &PZAppDelegate::quitMenuClick);
    connect(m_firstMenu, &QMenu::aboutToShow, this, &PZAppDelegate::validateMenuItems);
    validateMenuItems();
}

void PZAppDelegate::buildMenu()
{
    // Stands for the main interface file: the menu and its outlets.
    m_firstMenu = new QMenu();
    auto add = [this](QAction*& field) {
        field = new QAction(m_firstMenu);
        m_firstMenu->addAction(field);
    };
    add(aboutMenuItem);
    add(checkUpdatesMenuItem);
    m_firstMenu->addSeparator();
    add(preferenceMenuItem);
    m_firstMenu->addSeparator();
    add(uploadFileMenuItem);
    add(captureScreenMenuItem);
    add(recordScreenMenuItem);
    add(meetMenuItem);
    m_firstMenu->addSeparator();
    add(logoutMenuItem);
    add(hideMenuItem);
    add(quitMenuItem);
}

void PZAppDelegate::applicationWillFinishLaunching()
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::applicationDidFinishLaunching()
{
    PZ_LOG("ProductVersion= %@", productVersion());

    preferenceMenuItem->setText(localizedString(QStringLiteral("Preferences...")));
    logoutMenuItem->setText(localizedString(QStringLiteral("Logout")));
    uploadFileMenuItem->setText(localizedString(QStringLiteral("Upload File...")));
    captureScreenMenuItem->setText(localizedString(QStringLiteral("Capture Screen...")));
    recordScreenMenuItem->setText(localizedString(QStringLiteral("Record Screen Clip...")));
    meetMenuItem->setText(localizedString(QStringLiteral("Meet...")));
    aboutMenuItem->setText(localizedString(QStringLiteral("About Ravelo")));
    quitMenuItem->setText(localizedString(QStringLiteral("Quit Ravelo")));
    hideMenuItem->setText(localizedString(QStringLiteral("Hide Ravelo")));

    checkUpdatesMenuItem->setVisible(false);

    webJumpBlockArray.clear();

    setUpPopupViewController();

    statusItemRefreshImages.clear();
    for (int i = 1; i <= 12; ++i)
        statusItemRefreshImages.append(Bundle::image(QStringLiteral("icon_%1.png").arg(i)));

    setUpStatusItemPopup();

    // The manager makes no window, so the web engine is not loaded yet.
    m_webContentManager = std::make_unique<PZWebContentManager>();
    m_webContentManager->setDelegate(this);
    m_webContentManager->setActionsDelegate(this);

    // Attachments served by the web windows download through the transfer manager.
    PZWebDownloadHandoff::setHandler([](const QUrl& url, const QString&) {
        PZUploadRequestManager::sharedInstance()->downloadFileWithURLRequest(QNetworkRequest(url));
    });

    setupBinderSDK();
    setUpCrashCatcher();
    setUpShareExtension();
}

void PZAppDelegate::handleGetURLEvent(const QUrl& url)
{
    // The query carries the sign-in token: never log the URL itself.
    PZ_LOG("received a URL event");
    if (!url.isValid())
        return;
    // The sign-in window takes it only while its single sign-on waits for it.
    if (!m_userStoryWindowController) {
        PZ_LOG("no sign-in window, the URL is dropped");
        return;
    }
    m_userStoryWindowController->loginWithSSOURL(url);
}

void PZAppDelegate::setupBinderSDK()
{
    PZ_LOG_ENTRY();
    const QString folder = userDataFolder();
    if (!isFilePathExist(folder))
        createDirectory(folder);
    m_binderSDK = std::make_unique<RiZevadoRED>(sdkAppName(), folder, this);

    const qint32 state = RiZevadoRED::sharedInstance() ? RiZevadoRED::sharedInstance()->userState() : 0;
    if (state == 0)
        onUserStateChanged(0);
    else if (m_statusItemPopup)
        m_statusItemPopup->startRefreshWithImages(statusItemRefreshImages);
}

void PZAppDelegate::setUpCrashCatcher()
{
    PZ_LOG_ENTRY();
    // A report left by the previous run goes to the session made just before.
    ::setUpCrashCatcher(
        [](const QString& path) {
            RiZevadoRED* sdk = RiZevadoRED::sharedInstance();
            return sdk ? sdk->uploadCrashReportWithPath(path) : qint32(-1);
        },
        this);
}

void PZAppDelegate::onConnected()
{
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkConnectedNotification"));
    if (m_statusItemPopup)
        m_statusItemPopup->stopRefresh();
}

void PZAppDelegate::onDisconnected()
{
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkDisconnectedNotification"));
    if (m_statusItemPopup)
        m_statusItemPopup->startRefreshWithImages(statusItemRefreshImages);
}

void PZAppDelegate::onUserStateChanged(qint32 state)
{
    PZ_LOG("state = %d", state);
    switch (state) {
    case PZShellRules::kSignedIn:
        enterSignedIn();
        break;
    case PZShellRules::kSigningIn:
        enterSigningIn();
        break;
    case PZShellRules::kSignedOut:
        enterSignedOut();
        break;
    default:
        break;
    }
}

PZUserStoryWindowController* PZAppDelegate::userStoryWindowController() const
{
    return m_userStoryWindowController;
}

void PZAppDelegate::showNewSignInWindow()
{
    // Every signed-out period starts from a fresh window.
    if (m_userStoryWindowController) {
        m_userStoryWindowController->setDelegate(nullptr);
        m_userStoryWindowController->close();
        m_userStoryWindowController->deleteLater();
    }
    m_userStoryWindowController = new PZUserStoryWindowController();
    m_userStoryWindowController->setDelegate(this);
    m_userStoryWindowController->showWindow();
}

void PZAppDelegate::closeSignInWindow()
{
    if (m_userStoryWindowController && m_userStoryWindowController->isWindowVisible())
        m_userStoryWindowController->close();
}

void PZAppDelegate::userStoryViewControllerBeginLogin(PZUserStoryViewController*)
{
}

void PZAppDelegate::userStoryViewControllerLoginFinished(PZUserStoryViewController*)
{
    PZ_LOG_ENTRY();
    isUserLogin = true;
    if (m_statusItemPopup)
        m_statusItemPopup->showPopoverAnimated(true);
}

void PZAppDelegate::userStoryViewControllerLoginCancle(PZUserStoryViewController*)
{
    PZ_LOG_ENTRY();
    terminate();
}

void PZAppDelegate::onNotification(const QString& json)
{
    // The log form hides the meet's session key and the message text.
    PZ_LOG("json = %@", PZPushMessage::logDescription(json));
    const QVariant parsed = StringExtension::JSONValue(json);
    if (parsed.metaType().id() != QMetaType::QVariantMap) {
        PZ_LOG("parse onNotification failed: %@", PZPushMessage::logDescription(json));
        return;
    }
    PZUserNotificationCenter* center = PZUserNotificationCenter::defaultUserNotificationCenter();
    center->setDelegate(this);
    center->deliverNotification(parsed.toMap());
}

// ---- Status item and popover ----

void PZAppDelegate::setUpPopupViewController()
{
    m_popupViewController = new PZStatusItemPopupTopViewController(this);
    connect(m_popupViewController, &PZStatusItemPopupTopViewController::openPreference, this, &PZAppDelegate::preferencesMenuClick);
    connect(m_popupViewController, &PZStatusItemPopupTopViewController::showAbout, this, &PZAppDelegate::aboutMenuClick);
    connect(m_popupViewController, &PZStatusItemPopupTopViewController::logout, this, &PZAppDelegate::logoutMenuClick);
    connect(m_popupViewController, &PZStatusItemPopupTopViewController::quit, this, &PZAppDelegate::quitMenuClick);
    m_popupViewController->setDelegate(this);
    connect(m_popupViewController, &PZStatusItemPopupTopViewController::allMarkedRead, this,
            [] { PZUserNotificationCenter::defaultUserNotificationCenter()->clearNotifications(); });
}

void PZAppDelegate::statusItemPopupViewControllerUnreadCount(PZStatusItemPopupViewController*, qint64 count)
{
    updateDockBadgeWithUnreadFeedCount(count);
    updateMenuLogoWithUnreadFeedCont(count, false);
}

void PZAppDelegate::statusItemPopupViewControllerResizeContent(PZStatusItemPopupViewController*, const QSizeF& size)
{
    // Only the shown child sizes the popover.
    if (m_statusItemPopup && m_popupViewController
        && m_popupViewController->showMode() == PZStatusItemPopupTopViewController::ShowModeTimeline)
        m_statusItemPopup->setContentSize(QSize(qRound(size.width()), qRound(size.height())));
}

void PZAppDelegate::statusItemPopupTopViewControllerResizeContent(PZStatusItemPopupTopViewController*, const QSizeF& size)
{
    if (m_statusItemPopup && m_popupViewController
        && m_popupViewController->showMode() == PZStatusItemPopupTopViewController::ShowModeSearch)
        m_statusItemPopup->setContentSize(QSize(qRound(size.width()), qRound(size.height())));
}

void PZAppDelegate::setUpStatusItemPopup()
{
    m_statusItemPopup = new HUStatusItemPopup(
        m_popupViewController, Bundle::image(QStringLiteral("status_logo_black")),
        Bundle::image(QStringLiteral("status_logo_white")), Bundle::image(QStringLiteral("status_logo_grey")),
        Bundle::image(QStringLiteral("notification_indicator")));
    m_statusItemPopup->setDelegate(this);
    m_statusItemPopup->setMenu(m_firstMenu);
}

void PZAppDelegate::statusItemPopupMouseClick(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::statusItemPopupWillShow(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
    if (m_popupViewController)
        m_popupViewController->mainPopupViewController()->refreshTimeline();
}

void PZAppDelegate::statusItemPopupDidShow(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::statusItemPopupDidClose(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
    if (m_popupViewController) {
        m_popupViewController->backToMainPopupView();
        m_popupViewController->mainPopupViewController()->hideAttachBar();
    }
}

// ---- User states ----

qint32 PZAppDelegate::userState() const
{
    return m_binderSDK ? m_binderSDK->userState() : PZShellRules::kSignedOut;
}

void PZAppDelegate::enterSignedIn()
{
    closeSignInWindow();
    if (m_statusItemPopup) {
        m_statusItemPopup->setEnable(true);
        m_statusItemPopup->stopRefresh();
    }
    updateUserCap();
    if (m_popupViewController)
        m_popupViewController->mainPopupViewController()->reload();
    if (!isUserLogin && m_webContentManager && !m_webContentManager->isOpened())
        m_webContentManager->openTimeline();
    setUpPluginAutoUpgrade();
    setupShortcuts();
    retitleLogoutMenuItem();
    isUserLogin = true;
    startAgentOrShowSetUp();
}

void PZAppDelegate::startAgentOrShowSetUp()
{
    PZAgentInformation* info = PZAgentInformation::sharedInfomation();
    const QString token = info->getPreferencesAgentToken();
    const QString name = info->getPreferencesAgentName();
    if (!token.isEmpty() && !name.isEmpty()) {
        PZAgentManager::sharedInstance()->startAgentWithName(name, info->getPreferencesPassCode(), this);
        return;
    }
    if (info->disableAgent())
        return;
    if (m_setUpAgentWindowController)
        m_setUpAgentWindowController->deleteLater();
    m_setUpAgentWindowController = new PZSetUpAgentWindowController();
    m_setUpAgentWindowController->showWindow();
}

bool PZAppDelegate::respondsToAgentReport(Report report) const
{
    switch (report) {
    case Report::StartAgentSuccess:
    case Report::StartAgentFailed:
    case Report::UnregisterAgentSuccess:
    case Report::UnregisterAgentFailed:
        return true;
    default:
        return false;
    }
}

void PZAppDelegate::agentManagerStartAgentSuccess(PZAgentManager*, const QString& agentId)
{
    PZ_LOG("uniqueId = %@", agentId);
}

void PZAppDelegate::agentManagerStartAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString& message)
{
    PZ_LOG("start remote agent failed, code=%d, message=%@", code, message);
}

void PZAppDelegate::agentManagerUnregisterAgentSuccess(PZAgentManager*, const QString& agentId)
{
    PZ_LOG("uniqueId = %@", agentId);
    if (logoutBlock)
        logoutBlock();
}

void PZAppDelegate::agentManagerUnregisterAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString& message)
{
    PZ_LOG("code=%d message=%@", code, message);
    // The logout goes on even when this computer could not be unlinked.
    if (logoutBlock)
        logoutBlock();
}

void PZAppDelegate::enterSigningIn()
{
    closeSignInWindow();
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_black")));
}

void PZAppDelegate::enterSignedOut()
{
    closeAllOpendWindow();
    if (m_popupViewController)
        m_popupViewController->cleanup();
    if (m_statusItemPopup)
        m_statusItemPopup->setEnable(false);
    updateDockBadgeWithUnreadFeedCount(0);
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_black")));
    showNewSignInWindow();
    isUserLogin = false;
    if (logoutMenuItem)
        logoutMenuItem->setText(localizedString(QStringLiteral("Logout")));
    PZAgentInformation::sharedInfomation()->clearAll();
}

void PZAppDelegate::retitleLogoutMenuItem()
{
    if (!logoutMenuItem)
        return;
    const QString name = m_userProfileModel ? m_userProfileModel->getName() : QString();
    logoutMenuItem->setText(StringFormat::fill(localizedString(QStringLiteral("Logout %@...")), name));
}

void PZAppDelegate::closeAllOpendWindow()
{
    PZ_LOG_ENTRY();
    // A selection still shown goes with it.
    delete m_clipScreenController;
    m_clipScreenController = nullptr;
    if (m_setUpAgentWindowController)
        m_setUpAgentWindowController->deleteLater();
    if (m_webContentManager)
        m_webContentManager->closeAllWindow();
}

void PZAppDelegate::setUpPluginAutoUpgrade()
{
    PZ_LOG_ENTRY();
    // Once per run: later sign-ins leave the running timer alone.
    if (m_pluginUpgradeController)
        return;
    m_pluginUpgradeController = new PZPluginUpgradeController(this);
    m_pluginUpgradeController->startUpgradeTimer();
}

void PZAppDelegate::updateUserCap()
{
    PZ_LOG_ENTRY();
    if (m_userProfileModel) {
        m_userProfileModel->cleanup();
        m_userProfileModel->deleteLater();
        m_userProfileModel = nullptr;
    }
    m_userProfileModel = new UserProfileModel(this);
    m_userProfileModel->getUserCap();
}

void PZAppDelegate::onReadUserCapSuccess(const QVariantMap& cap)
{
    PZ_LOG_ENTRY();
    const std::optional<quint64> limit = PZShellRules::userCapFromDictionary(cap);
    if (!limit) {
        // A negative limit would turn into an enormous unsigned one.
        PZ_LOG_ERROR("refused a negative client_max_body_size; the limit stays %@", QString::number(m_userCap));
        return;
    }
    m_userCap = *limit;
    PZAgentInformation::sharedInfomation()->setUserCap(*limit);
}

void PZAppDelegate::onReadUserCapFailed(qint32 code, const QString& message)
{
    PZ_LOG("code = [%d], message = [%@]", code, message);
}

void PZAppDelegate::userUpdated()
{
    PZ_LOG_ENTRY();
    retitleLogoutMenuItem();
}

// ---- Menu and user actions ----

bool PZAppDelegate::validateMenuItem(const QAction* item) const
{
    const QAction* userItems[] = {preferenceMenuItem, logoutMenuItem,       uploadFileMenuItem,
                                  captureScreenMenuItem, recordScreenMenuItem, meetMenuItem};
    for (const QAction* userItem : userItems) {
        if (item == userItem)
            return PZShellRules::isUserMenuItemEnabled(userState());
    }
    return true;
}

void PZAppDelegate::validateMenuItems()
{
    if (!m_firstMenu)
        return;
    for (QAction* item : m_firstMenu->actions()) {
        if (!item->isSeparator())
            item->setEnabled(validateMenuItem(item));
    }
}

void PZAppDelegate::preferencesMenuClick()
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::aboutMenuClick()
{
    // A fresh window every time; the previous one goes.
    if (m_aboutWindowController)
        m_aboutWindowController->close();
    m_aboutWindowController = new PZAboutWindowController();
    m_aboutWindowController->showWindow();
}

void PZAppDelegate::logoutMenuClick()
{
    logoutQuestion();
}

void PZAppDelegate::uploadFileMenuClick()
{
    uploadFile();
}

void PZAppDelegate::captureScreenMenuClick()
{
    clipRectangleScreen();
}

void PZAppDelegate::recordScreenClipMenuClick()
{
    recordScreen();
}

void PZAppDelegate::meetMenuClick()
{
    openMeetModule();
}

void PZAppDelegate::upgradeMenuClick()
{
    // No self-upgrade driver exists, so there is nothing to ask.
    PZ_LOG_ENTRY();
}

void PZAppDelegate::hideMenuClick()
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<StatusItemWindow*>(window) || qobject_cast<QMenu*>(window))
            continue;
        window->showMinimized();
    }
}

void PZAppDelegate::quitMenuClick()
{
    terminate();
}

void PZAppDelegate::clipRectangleScreen()
{
    PZ_LOG_ENTRY();
    if (!m_clipScreenController)
        m_clipScreenController = new PZClipScreenController(this, this);
    m_clipScreenController->clipRectangleScreen(PZClipScreenController::mainScreen());
}

void PZAppDelegate::clipScreenControllerDidCliped(PZClipScreenController*)
{
    if (m_webContentManager)
        m_webContentManager->deminiaturizeAllWindow();
}

void PZAppDelegate::recordScreen()
{
    // There is no screen recorder in this build yet.
    PZ_LOG_ENTRY();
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
    if (userState() != PZShellRules::kSignedIn)
        return;
    if (m_webContentManager)
        m_webContentManager->showAndOrderFrontWindow();
    showUploadWindowsToFront();
}

bool PZAppDelegate::openTopicWithBoardId(const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (userState() != PZShellRules::kSignedIn || !m_webContentManager)
        return false;
    m_webContentManager->openBoard(boardId);
    return true;
}

void PZAppDelegate::joinMeetWithSessionKey(const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    if (userState() == PZShellRules::kSignedIn && m_webContentManager)
        m_webContentManager->joinMeet(sessionKey);
}

void PZAppDelegate::openMeetModule()
{
    PZ_LOG_ENTRY();
    if (userState() == PZShellRules::kSignedIn && m_webContentManager)
        m_webContentManager->startMeet();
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
    if (userState() == PZShellRules::kSignedIn && m_webContentManager)
        m_webContentManager->openTimeline();
}

PZTimelineModel* PZAppDelegate::timelineModel() const
{
    if (!m_popupViewController || !m_popupViewController->mainPopupViewController())
        return nullptr;
    return m_popupViewController->mainPopupViewController()->model();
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
    if (userState() == PZShellRules::kSignedIn) {
        if (m_webContentManager)
            m_webContentManager->showContentWindow();
        showUploadWindowsToFront();
    }
    return true;
}

void PZAppDelegate::uploadFile()
{
    PZ_LOG_ENTRY();
    if (!m_uploadLocalWindowController)
        m_uploadLocalWindowController = new PZUploadLocalWindowController(this);
    m_uploadLocalWindowController->uploadFile();
}

void PZAppDelegate::clipFullScreen()
{
    PZ_LOG_ENTRY();
    openMeetModule();
}

// ---- Global hot keys ----

void PZAppDelegate::setupShortcuts()
{
    PZ_LOG_ENTRY();
    // One observation whatever the number of sign-ins; each change re-registers.
    connect(UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, this,
            &PZAppDelegate::observeValueForKeyPath, Qt::UniqueConnection);
    for (const HotKeyEntry& entry : kHotKeys)
        observeValueForKeyPath(QString::fromLatin1(entry.key));
}

void PZAppDelegate::observeValueForKeyPath(const QString& key)
{
    const HotKeyEntry* entry = nullptr;
    for (const HotKeyEntry& candidate : kHotKeys) {
        if (key == QLatin1String(candidate.key))
            entry = &candidate;
    }
    if (!entry)
        return;
    PZ_LOG("start");
    HotKeyCenter* center = HotKeyCenter::sharedCenter();
    center->unregisterHotKey(key);
    const QKeySequence shortcut = HotKeyCenter::shortcutFromValue(UserDefaults::standardUserDefaults()->objectForKey(key));
    if (shortcut.isEmpty()) {
        m_hotKeyProblems.remove(key);
        PZ_LOG("End");
        return;
    }
    QPointer<PZAppDelegate> self(this);
    const auto action = entry->action;
    QString error;
    if (center->registerHotKey(key, shortcut, [self, action] {
            if (self)
                (self.data()->*action)();
        }, &error)) {
        m_hotKeyProblems.remove(key);
    } else {
        m_hotKeyProblems.insert(key, error);
        PZ_LOG_ERROR("the hot key %@ (%@) is not registered: %@", key, shortcut.toString(QKeySequence::PortableText),
                     error);
    }
    QAction* item = this->*(entry->menuItem);
    if (item && !HotKeyCenter::keyCodeText(shortcut).isEmpty())
        item->setShortcut(QKeySequence(shortcut[0]));
    PZ_LOG("End");
}

// ---- Dock badge and status image ----

void PZAppDelegate::updateDockBadgeWithUnreadFeedCount(qint64 count)
{
    const PZShellRules::DockBadge badge = PZShellRules::dockBadgeForUnreadCount(count);
    if (m_dockTile)
        m_dockTile->setBadge(badge.count, badge.visible);
}

void PZAppDelegate::updateMenuLogoWithUnreadFeedCont(qint64 count, bool inMeet)
{
    const PZShellRules::MenuLogo logo = PZShellRules::menuLogoForUnreadCount(count, inMeet);
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(logo.text, Bundle::image(logo.imageName));
}

// ---- Quit and logout ----

bool PZAppDelegate::isTransferRunning() const
{
    return PZUploadRequestManager::sharedInstance()->isRunning();
}

void PZAppDelegate::terminate()
{
    if (m_terminated)
        return;
    if (applicationShouldTerminate() != TerminateReply::TerminateNow)
        return;
    applicationWillTerminate();
    QCoreApplication::quit();
}

PZAppDelegate::TerminateReply PZAppDelegate::applicationShouldTerminate()
{
    if (!PZShellRules::quitNeedsQuestion(userState(), isTransferRunning()))
        return TerminateReply::TerminateNow;
    TerminateReply reply = TerminateReply::TerminateCancel;
    PZAlertBlocks::showModalMessage(
        localizedString(QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?")),
        QString(), PZAlertBlocks::Warning,
        {localizedString(QStringLiteral("Quit")), localizedString(QStringLiteral("Cancel"))},
        [&reply](intptr_t code) {
            if (code == PZAlertBlocks::kFirstButtonReturn)
                reply = TerminateReply::TerminateNow;
        });
    if (reply == TerminateReply::TerminateNow)
        PZUploadRequestManager::sharedInstance()->cancelAllTask();
    return reply;
}

void PZAppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    m_terminated = true;
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->removeObserver(this);
    cleanupShareExtension();
    cleanupUserProfile();
    cleanupBinderSDK();
    cleanAutoUpgrade();
}

void PZAppDelegate::cleanupUserProfile()
{
    PZ_LOG_ENTRY();
    if (!m_userProfileModel)
        return;
    m_userProfileModel->cleanup();
    m_userProfileModel->deleteLater();
    m_userProfileModel = nullptr;
}

void PZAppDelegate::cleanupBinderSDK()
{
    PZ_LOG_ENTRY();
    if (!m_binderSDK)
        return;
    m_binderSDK->cleanup();
    m_binderSDK.reset();
}

void PZAppDelegate::cleanAutoUpgrade()
{
    PZ_LOG_ENTRY();
    if (!m_pluginUpgradeController)
        return;
    m_pluginUpgradeController->killUpgradeTimer();
    m_pluginUpgradeController->deleteLater();
    m_pluginUpgradeController = nullptr;
}

void PZAppDelegate::logoutQuestion()
{
    const bool running = isTransferRunning();
    QPointer<PZAppDelegate> self(this);
    PZAlertBlocks::showModalMessage(localizedString(PZShellRules::logoutQuestionKey(running)), QString(),
                                    PZAlertBlocks::Warning,
                                    {localizedString(QStringLiteral("Logout")), localizedString(QStringLiteral("Cancel"))},
                                    [self](intptr_t code) {
                                        if (self && code == PZAlertBlocks::kFirstButtonReturn)
                                            self->logoutConfirmed();
                                    });
}

void PZAppDelegate::logoutConfirmed()
{
    if (!m_userProfileModel) {
        PZ_LOG_ERROR("no profile model to log out with");
        return;
    }
    PZUploadRequestManager::sharedInstance()->cancelAllTask();
    PZAgentManager* agent = PZAgentManager::sharedInstance();
    if (!agent->isRegistered()) {
        m_userProfileModel->logout();
        return;
    }
    // Unlink this computer first; the logout follows whichever way that ends.
    QPointer<PZAppDelegate> self(this);
    logoutBlock = [self] {
        if (self && self->m_userProfileModel)
            self->m_userProfileModel->logout();
    };
    agent->unregisterAgentWithDelegate(this);
}

void PZAppDelegate::onUserLogoutSuccess()
{
    PZ_LOG_ENTRY();
    cleanupUserProfile();
    PZUserNotificationCenter::defaultUserNotificationCenter()->clearNotifications();
    if (logoutMenuItem)
        logoutMenuItem->setText(localizedString(QStringLiteral("Logout")));
    isUserLogin = false;
}

void PZAppDelegate::onUserLogoutFailed(qint32 code, const QString& message)
{
    PZ_LOG("code=%d message=%@", code, message);
}

// ---- Web content manager ----

void PZAppDelegate::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_yellow")));
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(true);
}

void PZAppDelegate::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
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
    if (m_webContentManager)
        m_webContentManager->minimizeAllWindow();
    clipFullScreen();
}

void PZAppDelegate::webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    // The web windows come back when the clip ends or is cancelled.
    if (m_webContentManager)
        m_webContentManager->minimizeAllWindow();
    clipRectangleScreen();
}

void PZAppDelegate::webContentWindowControllerRecordScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    // No recorder would bring minimised windows back yet, so they stay.
    recordScreen();
}

void PZAppDelegate::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    uploadFile();
}
