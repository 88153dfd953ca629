// Start-up, the session and the user states.
#include "App/PZAppDelegate.h"

#include "Agent/PZAgentInformation.h"
#include "App/PZAppAgent.h"
#include "App/PZAppCapture.h"
#include "App/PZAppMeets.h"
#include "App/PZAppTransfers.h"
#include "App/PZAppWebWindows.h"
#include "Preferences/PZPreferencesWindowController.h"
#include "AppRules/PZShellRules.h"
#include "App/PZUserNotificationCenter.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Utilities/PZCrashReport.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/Bundle.h"
#include "Platform/DockTile.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "Platform/StatusItem.h"
#include "Platform/UserDefaults.h"
#include "Popup/HUStatusItemPopup.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "SDK/LiveSessionModel.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkLog.h"
#include "SDK/UserProfileModel.h"
#include "Transfer/PZUploadRequestManager.h"
#include "SelfUpgrade/PZAutoUpgradeController.h"
#include "Upgrade/PZPluginUpgradeController.h"
#include "Modules/PZWebClientLoader.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QTimer>

#include <utility>

// The parts are made in the order they need one another: the capture takes the transfer manager,
// the meets take the web windows. The session comes only later, in setupBinderSDK, so the lambdas
// look m_binderSDK up at each call and give an empty folder or a null session until then.
PZAppDelegate::PZAppDelegate(QObject* parent)
    : QObject(parent)
{
    buildMenu();
    connectMenuActions();
    m_transfers = std::make_unique<PZAppTransfers>();
    m_capture = std::make_unique<PZAppCapture>(this, this, m_transfers->manager());
    // The agent's previews and copies go where the session keeps its temporary files.
    m_agent = std::make_unique<PZAppAgent>([this] { return m_binderSDK ? m_binderSDK->getResourceTempFolder() : QString(); });
    m_web = std::make_unique<PZAppWebWindows>(NotificationCenter::defaultCenter(), [this] { return m_binderSDK.get(); });
    m_meets = std::make_unique<PZAppMeets>(this, this, m_web.get());
    // The cast is null under a plain QCoreApplication, which has no application state to follow.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
}

PZAppDelegate::~PZAppDelegate()
{
    PZUserNotificationCenter* center = PZUserNotificationCenter::defaultUserNotificationCenter();
    // Another object may have taken the notification centre over by now; its delegate is left
    // alone.
    if (center->delegate() == this)
        center->setDelegate(nullptr);
    m_web->disconnect();
    // The meets were handed a plain pointer to m_web and the capture one to the transfer manager,
    // so both go while those still live.
    m_meets.reset();
    m_capture.reset();
    m_statusItemPopup.reset();
    if (m_userProfileModel) {
        m_userProfileModel->cleanup();
        delete m_userProfileModel;
    }
    delete m_pluginUpgradeController;
    delete m_aboutWindowController;
    delete m_preferencesWindowController;
    delete m_userStoryWindowController;
    // Its tasks go with it, before the session they upload through.
    m_transfers.reset();
    m_agent.reset();
    m_firstMenu.reset();
}

PZWebClientLoader* PZAppDelegate::webClient() const
{
    return m_web->loader();
}

PZUploadRequestManager* PZAppDelegate::uploadRequestManager() const
{
    return m_transfers->manager();
}

PZAgentInformation* PZAppDelegate::agentInformation() const
{
    return m_agent->information();
}

PZAgentManager* PZAppDelegate::agentManager() const
{
    return m_agent->manager();
}

void PZAppDelegate::applicationWillFinishLaunching()
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::showStatusItem()
{
    if (m_statusItemPopup)
        return;
    m_checkUpdatesMenuItem->setVisible(false);
    setUpStatusItemPopup();
}

// Runs `then` once the icon is on screen, or after kFirstPaintWaitMs if it is not drawn by then.
// With no item, one already painted or one that cannot see its first paint, it runs on a later
// turn of the event loop, not inside this call.
void PZAppDelegate::afterStatusItemPainted(std::function<void()> then)
{
    StatusItem* item = m_statusItemPopup ? m_statusItemPopup->statusItem() : nullptr;
    if (!item || item->hasBeenPainted() || !item->canSeeFirstPaint()) {
        QTimer::singleShot(0, this, std::move(then));
        return;
    }
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    // The paint and the timer both call this. The function is moved out and the shared copy
    // emptied before it runs, so the later of the two, or a nested call, finds nothing to do.
    const auto runOnce = [pending] {
        if (!*pending)
            return;
        const std::function<void()> run = std::move(*pending);
        *pending = nullptr;
        run();
    };
    connect(
        item, &StatusItem::firstPainted, this,
        [runOnce] {
            PZ_LOG("status item painted");
            runOnce();
        },
        Qt::SingleShotConnection);
    QTimer::singleShot(kFirstPaintWaitMs, this, [runOnce, pending] {
        if (*pending)
            PZ_LOG("the status item was not drawn in time: the start goes on");
        runOnce();
    });
}

void PZAppDelegate::applicationDidFinishLaunching()
{
    // A run ended before its start was over starts nothing more.
    if (m_terminated)
        return;
    PZ_LOG("ProductVersion= %@", productVersion());

    // The icon is shown first; the menu's titles (the string table) and the
    // popover's content follow.
    showStatusItem();
    titleMenuItems();
    setUpPopupViewController();
    m_statusItemPopup->setViewController(m_popupViewController);
    PZUserNotificationCenter::defaultUserNotificationCenter()->setDelegate(this);

    // The list holds icon_1.png to icon_12.png and has to be full before setupBinderSDK, which may
    // start the animation with it.
    m_statusItemRefreshImages.clear();
    for (int i = 1; i <= 12; ++i)
        m_statusItemRefreshImages.append(Bundle::image(QStringLiteral("icon_%1.png").arg(i)));

    // Attachments served by the web windows download through the transfer manager.
    m_web->connect(this, this, m_transfers->manager());

    // The session comes after the popover, menu titles and web windows because a signed-out start
    // runs enterSignedOut from inside this call.
    setupBinderSDK();
    setUpCrashCatcher();
    setUpShareExtension();
    // Settings that could not be read, or only in part, are told once.
    const QString settingsNotice = PZAgentInformation::settingsNotice(*UserDefaults::standardUserDefaults());
    if (!settingsNotice.isEmpty())
        PZAlertBlocks::showSheetModalForWindow(nullptr, localizedString(QStringLiteral("Your settings")), settingsNotice,
                                               PZAlertBlocks::Warning, {localizedString(QStringLiteral("OK"))}, nullptr);
}

void PZAppDelegate::setupBinderSDK()
{
    PZ_LOG_ENTRY();
    // The folder is made first, as the session is handed its path at construction.
    const QString folder = userDataFolder();
    if (!isFilePathExist(folder))
        createDirectory(folder);
    // The SDK's own lines (dropped messages among them) join the log.
    SdkLog::setHandler([](const QString& line) { PZ_LOG("SDK: %@", line); });
    m_binderSDK = std::make_unique<RiZevadoRED>(sdkAppName(), folder, this);
    // The web windows' token is renewed while signed in: their profile follows.
    connect(m_binderSDK.get(), &RiZevadoRED::webSessionChanged, this, [this] { m_web->loader()->sessionChanged(); });
    m_transfers->setSession(m_binderSDK.get(), [this](const QStringList& kept) { tellKeptRecordings(kept); });

    // The starting state is read by hand. Signed out, the whole sign-out path runs and puts up the
    // sign-in window; in other states the icon is animated until onConnected or enterSignedIn
    // stops it.
    const qint32 state = RiZevadoRED::sharedInstance() ? RiZevadoRED::sharedInstance()->userState() : RZUserStateSignedOut;
    if (state == RZUserStateSignedOut)
        onUserStateChanged(RZUserStateSignedOut);
    else if (m_statusItemPopup)
        m_statusItemPopup->startRefreshWithImages(m_statusItemRefreshImages);
}

// The leading :: below picks the free function; without it the name would find this method, which
// takes no arguments.
void PZAppDelegate::setUpCrashCatcher()
{
    PZ_LOG_ENTRY();
    // A report left by the previous run, and those not taken before, go to the session made just before.
    ::setUpCrashCatcher(
        [](const QString& path, CrashReportTold told) {
            RiZevadoRED* sdk = RiZevadoRED::sharedInstance();
            // With no session the answer is -1 and `told` is not called from here.
            return sdk ? sdk->uploadCrashReportWithPath(path, std::move(told)) : qint32(-1);
        },
        this, UserDefaults::standardUserDefaults());
}

void PZAppDelegate::onConnected()
{
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkConnectedNotification"));
    if (m_statusItemPopup)
        m_statusItemPopup->stopRefresh();
}

// The animated icon shows the lost connection; onConnected or a sign-in stops it.
void PZAppDelegate::onDisconnected()
{
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkDisconnectedNotification"));
    if (m_statusItemPopup)
        m_statusItemPopup->startRefreshWithImages(m_statusItemRefreshImages);
}

void PZAppDelegate::onUserStateChanged(qint32 state)
{
    PZ_LOG("state = %d", state);
    // The web loader hears of the change first, for every state, even one the switch below
    // ignores; enterSignedIn may then open the timeline.
    m_web->loader()->sessionChanged();
    switch (state) {
    case RZUserStateSignedIn:
        enterSignedIn();
        break;
    case RZUserStateSigningIn:
        enterSigningIn();
        break;
    case RZUserStateSignedOut:
        enterSignedOut();
        break;
    default:
        break;
    }
}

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

PZUserStoryWindowController* PZAppDelegate::userStoryWindowController() const
{
    return m_userStoryWindowController;
}

void PZAppDelegate::showNewSignInWindow()
{
    // Every signed-out period starts from a fresh window.
    if (m_userStoryWindowController) {
        // With the delegate gone, nothing the closing window reports can reach
        // userStoryViewControllerLoginCancle, which would end the application.
        m_userStoryWindowController->setDelegate(nullptr);
        m_userStoryWindowController->close();
        m_userStoryWindowController->deleteLater();
    }
    m_userStoryWindowController = new PZUserStoryWindowController();
    m_userStoryWindowController->setDelegate(this);
    m_userStoryWindowController->showWindow();
}

// True means the action is held back and the caller must not carry it out now; false, that it may
// go on. One action is kept: asked for A and then B while signed out, only B runs, from
// enterSignedIn.
bool PZAppDelegate::offerSignInInstead(const QString& action)
{
    if (!m_binderSDK || userState() == RZUserStateSignedIn)
        return false;
    PZ_LOG("the action %@ waits for the sign-in", action);
    // The last one asked for is the one meant.
    m_actionAfterSignIn = action;
    // While a kept session signs in again there is nothing to offer.
    if (userState() == RZUserStateSignedOut)
        showSignInWindow();
    return true;
}

void PZAppDelegate::showSignInWindow()
{
    if (!m_userStoryWindowController) {
        showNewSignInWindow();
        return;
    }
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

// If this comes before enterSignedIn, the flag keeps that from opening the timeline: the popover
// is shown here instead.
void PZAppDelegate::userStoryViewControllerLoginFinished(PZUserStoryViewController*)
{
    PZ_LOG_ENTRY();
    m_isUserLogin = true;
    if (m_statusItemPopup)
        m_statusItemPopup->showPopoverAnimated(true);
}

void PZAppDelegate::userStoryViewControllerLoginCancle(PZUserStoryViewController*)
{
    PZ_LOG_ENTRY();
    terminate();
}

qint32 PZAppDelegate::userState() const
{
    // Before the session is made, the user counts as signed out.
    return m_binderSDK ? m_binderSDK->userState() : RZUserStateSignedOut;
}

void PZAppDelegate::enterSignedIn()
{
    closeSignInWindow();
    // Signed in, nothing shows it again until a sign-out makes a new one.
    if (m_userStoryWindowController)
        m_userStoryWindowController->releaseWindow();
    if (m_statusItemPopup) {
        m_statusItemPopup->setEnable(true);
        m_statusItemPopup->stopRefresh();
    }
    updateUserCap();
    if (m_popupViewController)
        m_popupViewController->signedIn();
    // The flag is still false when a kept session signed in without the sign-in window. It has to
    // be read before it is set below, which keeps a repeated signed-in report from opening the
    // timeline again.
    if (!m_isUserLogin) {
        if (PZWebClient* web = m_web->client(); web && !web->isOpened())
            web->openTimeline();
    }
    setUpPluginAutoUpgrade();
    setupShortcuts();
    retitleLogoutMenuItem();
    m_isUserLogin = true;
    m_agent->startOrShowSetUp(this);
    // On a later turn: the state's other observers see the sign-in first.
    if (!m_actionAfterSignIn.isEmpty()) {
        // The action is taken out before the state is checked, so a sign-out within that turn
        // drops it, and a second timer finds it empty.
        QTimer::singleShot(0, this, [this] {
            const QString action = std::exchange(m_actionAfterSignIn, QString());
            if (!action.isEmpty() && userState() == RZUserStateSignedIn)
                performAction(action);
        });
    }
}

// The hub answers for the reports listed; both ends of an unregistration are among them because
// the step stored by unregisterThen waits for either.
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

void PZAppDelegate::enterSigningIn()
{
    closeSignInWindow();
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_black")));
}

// Also runs from setupBinderSDK at a signed-out start, when little has been made, hence the null
// checks. The account's windows close first, then a fresh sign-in window comes up, and the agent's
// settings are cleared last, after the set-up window that was given them has been told to go.
void PZAppDelegate::enterSignedOut()
{
    m_meets->drop();
    closeAllOpendWindow();
    if (m_popupViewController)
        m_popupViewController->cleanup();
    if (m_statusItemPopup)
        m_statusItemPopup->setEnable(false);
    updateDockBadgeWithUnreadFeedCount(0);
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(QString(), Bundle::image(QStringLiteral("status_logo_black")));
    showNewSignInWindow();
    // Cleared so that a kept session signing in next opens the timeline again.
    m_isUserLogin = false;
    if (m_logoutMenuItem)
        m_logoutMenuItem->setText(localizedString(QStringLiteral("Logout")));
    m_agent->forgetAccount();
}

void PZAppDelegate::closeAllOpendWindow()
{
    PZ_LOG_ENTRY();
    // A selection still shown goes with it.
    m_capture->closeClip();
    cleanupRecordScreen();
    m_agent->closeSetUp();
    // It shows the account that went; the next one reads everything afresh.
    if (PZPreferencesWindowController* preferences = m_preferencesWindowController) {
        // The member is cleared first, so a call made while the window closes finds none;
        // deleteLater lets code of the window still on the stack return before it is freed.
        m_preferencesWindowController = nullptr;
        preferences->setDelegate(nullptr);
        preferences->close();
        preferences->deleteLater();
    }
    if (PZWebClient* web = m_web->loaded())
        web->closeAllWindow();
}

void PZAppDelegate::setUpPluginAutoUpgrade()
{
    PZ_LOG_ENTRY();
    // Once per run: later sign-ins leave the running timer alone.
    if (m_pluginUpgradeController)
        return;
    m_pluginUpgradeController = new PZPluginUpgradeController();
    m_pluginUpgradeController->startUpgradeTimer();
}

void PZAppDelegate::updateUserCap()
{
    PZ_LOG_ENTRY();
    // Each sign-in asks for the limit with a new model; the old one is cleaned up first and freed
    // on a later turn, so it may still be in a call.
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
    // No value comes back for a negative limit: -1 stored as quint64 would read
    // 18446744073709551615 and in effect lift the limit.
    const std::optional<quint64> limit = PZShellRules::userCapFromDictionary(cap);
    if (!limit) {
        // A negative limit would turn into an enormous unsigned one.
        PZ_LOG_ERROR("refused a negative client_max_body_size; the limit stays %@", QString::number(m_userCap));
        return;
    }
    // Kept twice: here in the hub, and in the agent's settings, which the recorder and the upload
    // window are handed.
    m_userCap = *limit;
    agentInformation()->setUserCap(*limit);
}

// A failed read changes nothing: the limit known before stays in force.
void PZAppDelegate::onReadUserCapFailed(qint32 code, const QString& message)
{
    PZ_LOG("code = [%d], message = [%@]", code, message);
}

void PZAppDelegate::userUpdated()
{
    PZ_LOG_ENTRY();
    // The item's title is renewed when the user's data changes; enterSignedOut puts the plain
    // Logout back.
    retitleLogoutMenuItem();
}
