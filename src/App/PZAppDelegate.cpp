#include "App/PZAppDelegate.h"

#include "App/PZPushMessage.h"
#include "App/PZUserNotificationCenter.h"
#include "Helpers/Categories/StringExtension.h"
#include "Helpers/Utilities/PZCrashReport.h"
#include "Helpers/Utilities/PZFileUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "SDK/RiZevadoRED.h"
#include "WebClient/PZWebContentManager.h"

#include <QAction>
#include <QImage>
#include <QMenu>

PZAppDelegate::PZAppDelegate(QObject* parent)
    : QObject(parent)
{
    buildMenu();
}

PZAppDelegate::~PZAppDelegate()
{
    if (m_webContentManager) {
        m_webContentManager->setDelegate(nullptr);
        m_webContentManager->setActionsDelegate(nullptr);
    }
    delete m_firstMenu;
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

    statusItemRefreshImages.clear();
    for (int i = 1; i <= 12; ++i)
        statusItemRefreshImages.append(Bundle::image(QStringLiteral("icon_%1.png").arg(i)));

    // The manager makes no window, so the web engine is not loaded yet.
    m_webContentManager = std::make_unique<PZWebContentManager>();
    m_webContentManager->setDelegate(this);
    m_webContentManager->setActionsDelegate(this);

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
    // Only a sign-in window waiting for single sign-on takes the URL; none exists here.
    PZ_LOG("no sign-in window, the URL is dropped");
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
}

void PZAppDelegate::onDisconnected()
{
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kNetworkDisconnectedNotification"));
}

void PZAppDelegate::onUserStateChanged(qint32 state)
{
    PZ_LOG("state = %d", state);
    if (state == 2)
        isUserLogin = true;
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

void PZAppDelegate::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(true);
}

void PZAppDelegate::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(false);
}

void PZAppDelegate::webContentManagerDidDidBecomeKey(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::webContentWindowControllerClipFullScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::webContentWindowControllerRecordScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
}
