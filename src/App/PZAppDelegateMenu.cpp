// The application menu, the global hot keys, the badge and the status image.
#include "App/PZAppDelegate.h"

#include "App/PZAboutWindowController.h"
#include "App/PZAppMeets.h"
#include "App/PZAppWebWindows.h"
#include "AppRules/PZShellRules.h"
#include "Agent/PZAgentInformation.h"
#include "Agent/PZAgentManager.h"
#include "App/PZUserNotificationCenter.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClient.h"
#include "Platform/Bundle.h"
#include "Platform/DockTile.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ShortcutRecorder.h"
#include "Platform/StatusItemWindow.h"
#include "Platform/StringFormat.h"
#include "Platform/UserDefaults.h"
#include "Popup/HUStatusItemPopup.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "Preferences/PZPreferencesWindowController.h"
#include "SelfUpgrade/PZAutoUpgradeController.h"
#include "SDK/UserProfileModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace {

// The four global hot keys: the user-defaults key each shortcut is stored
// under, the action it runs and the menu item that shows it.
struct HotKeyEntry {
    // Serves three uses: the defaults key, the name performAction accepts and the key into
    // m_hotKeyProblems. Changing a string here loses the shortcut users have stored under it.
    const char* key;
    // Called on the delegate as (this->*action)(), by the hot key and by performAction alike, so
    // both go through the same sign-in checks.
    void (PZAppDelegate::*action)();
    // A getter and not the item itself: the table is static, while the items are made later by
    // buildMenu. Callers test the result for null.
    QAction* (PZAppDelegate::*menuItem)() const;
};

// The order here is the order in which setupShortcuts registers the keys and actionNames lists
// them. The "meet" entry runs clipFullScreen, which opens the meet module.
const HotKeyEntry kHotKeys[] = {
    {"clipScreen", &PZAppDelegate::clipRectangleScreen, &PZAppDelegate::captureScreenMenuItem},
    {"meet", &PZAppDelegate::clipFullScreen, &PZAppDelegate::meetMenuItem},
    {"recordScreen", &PZAppDelegate::recordScreen, &PZAppDelegate::recordScreenMenuItem},
    {"uploadFile", &PZAppDelegate::uploadFile, &PZAppDelegate::uploadFileMenuItem},
};

}  // namespace

// Needs buildMenu to have run, since the items and m_firstMenu are used without a test. The states
// are set once at the end as well, so the items are right before the menu is first opened.
void PZAppDelegate::connectMenuActions()
{
    connect(m_preferenceMenuItem, &QAction::triggered, this, &PZAppDelegate::preferencesMenuClick);
    connect(m_aboutMenuItem, &QAction::triggered, this, &PZAppDelegate::aboutMenuClick);
    connect(m_logoutMenuItem, &QAction::triggered, this, &PZAppDelegate::logoutMenuClick);
    connect(m_uploadFileMenuItem, &QAction::triggered, this, &PZAppDelegate::uploadFileMenuClick);
    connect(m_captureScreenMenuItem, &QAction::triggered, this, &PZAppDelegate::captureScreenMenuClick);
    connect(m_recordScreenMenuItem, &QAction::triggered, this, &PZAppDelegate::recordScreenClipMenuClick);
    connect(m_meetMenuItem, &QAction::triggered, this, &PZAppDelegate::meetMenuClick);
    connect(m_checkUpdatesMenuItem, &QAction::triggered, this, &PZAppDelegate::upgradeMenuClick);
    connect(m_hideMenuItem, &QAction::triggered, this, &PZAppDelegate::hideMenuClick);
    connect(m_quitMenuItem, &QAction::triggered, this, &PZAppDelegate::quitMenuClick);
    // A menu opened before the start's first turn is titled then.
    connect(m_firstMenu.get(), &QMenu::aboutToShow, this, &PZAppDelegate::titleMenuItems);
    connect(m_firstMenu.get(), &QMenu::aboutToShow, this, &PZAppDelegate::validateMenuItems);
    validateMenuItems();
}

// Does its work once. It can be called from the menu's opening as often as that happens, and a
// second pass would put the plain "Logout" back over the name that retitleLogoutMenuItem has set.
void PZAppDelegate::titleMenuItems()
{
    if (m_menuTitled)
        return;
    m_menuTitled = true;
    m_preferenceMenuItem->setText(localizedString(QStringLiteral("Preferences...")));
    m_logoutMenuItem->setText(localizedString(QStringLiteral("Logout")));
    m_uploadFileMenuItem->setText(localizedString(QStringLiteral("Upload File...")));
    m_captureScreenMenuItem->setText(localizedString(QStringLiteral("Capture Screen...")));
    m_recordScreenMenuItem->setText(localizedString(QStringLiteral("Record Screen Clip...")));
    m_meetMenuItem->setText(localizedString(QStringLiteral("Meet...")));
    m_aboutMenuItem->setText(localizedString(QStringLiteral("About Ravelo")));
    m_quitMenuItem->setText(localizedString(QStringLiteral("Quit Ravelo")));
    m_hideMenuItem->setText(localizedString(QStringLiteral("Hide Ravelo")));
}

void PZAppDelegate::buildMenu()
{
    // Stands for the main interface file: the menu and its outlets.
    m_firstMenu = std::make_unique<QMenu>();
    auto add = [this](QAction*& field) {
        // The field comes in by reference, so this sets the delegate's own member. The menu is the
        // item's parent and deletes it, which means the item fields are valid just as long as
        // m_firstMenu is. The items have no text until titleMenuItems runs.
        field = new QAction(m_firstMenu.get());
        m_firstMenu->addAction(field);
    };
    add(m_aboutMenuItem);
    add(m_checkUpdatesMenuItem);
    m_firstMenu->addSeparator();
    add(m_preferenceMenuItem);
    m_firstMenu->addSeparator();
    add(m_uploadFileMenuItem);
    add(m_captureScreenMenuItem);
    add(m_recordScreenMenuItem);
    add(m_meetMenuItem);
    m_firstMenu->addSeparator();
    add(m_logoutMenuItem);
    add(m_hideMenuItem);
    add(m_quitMenuItem);
}

// Has to run before setUpStatusItemPopup, which passes m_popupViewController to the popup's
// constructor.
void PZAppDelegate::setUpPopupViewController()
{
    m_popupViewController = new PZStatusItemPopupTopViewController(
        NotificationCenter::defaultCenter(), UserDefaults::standardUserDefaults(), this, this);
    m_popupViewController->setDelegate(this);
    // Marking everything read in the popup also clears the desktop notifications. With this object
    // as the context, Qt drops the connection when the delegate is destroyed.
    connect(m_popupViewController, &PZStatusItemPopupTopViewController::allMarkedRead, this,
            [] { PZUserNotificationCenter::defaultUserNotificationCenter()->clearNotifications(); });
}

void PZAppDelegate::statusItemPopupViewControllerUnreadCount(PZStatusItemPopupViewController*, qint64 count)
{
    // The badge gets the real count in a meet too; the meet flag affects the status image alone.
    updateDockBadgeWithUnreadFeedCount(count);
    // In a meet the status image stays the meet's.
    updateMenuLogoWithUnreadFeedCont(count, m_inMeet);
}

void PZAppDelegate::statusItemPopupViewControllerResizeContent(PZStatusItemPopupViewController*, const QSizeF& size)
{
    // Only the shown child sizes the popover, closed too: the popover opens
    // next at the size its timeline last asked for.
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

// Needs buildMenu and setUpPopupViewController first, as it uses the menu and the controller they
// make.
void PZAppDelegate::setUpStatusItemPopup()
{
    m_statusItemPopup = std::make_unique<HUStatusItemPopup>(
        m_popupViewController, Bundle::image(QStringLiteral("status_logo_black")),
        Bundle::image(QStringLiteral("status_logo_white")), Bundle::image(QStringLiteral("status_logo_grey")),
        Bundle::image(QStringLiteral("notification_indicator")));
    m_statusItemPopup->setDelegate(this);
    // The popup gets a plain pointer; m_firstMenu still owns the menu, so the menu has to live as
    // long as the popup may use it.
    m_statusItemPopup->setMenu(m_firstMenu.get());
}

void PZAppDelegate::statusItemPopupMouseClick(HUStatusItemPopup* popup)
{
    PZ_LOG_ENTRY();
    // Signed out, the status item is the way back to a sign-in window the
    // user closed.
    if (popup && !popup->isEnable() && userState() == RZUserStateSignedOut)
        showSignInWindow();
    // Runs on each click, whatever the sign-in state and whether or not the sign-in window was
    // shown.
    m_meets->showRing();
}

void PZAppDelegate::statusItemPopupWillShow(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
    // Done before the popover appears, so the timeline is asked for fresh content at each opening.
    if (m_popupViewController)
        m_popupViewController->refreshTimeline();
}

void PZAppDelegate::statusItemPopupDidShow(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::statusItemPopupDidClose(HUStatusItemPopup*)
{
    PZ_LOG_ENTRY();
    // Resets the popup on closing, so the next opening starts from the main view with the attach
    // bar hidden, not from where the user left it.
    if (m_popupViewController) {
        m_popupViewController->backToMainPopupView();
        m_popupViewController->hideAttachBar();
    }
}

// Fills the name into the title: for a profile named "Ann" the English text becomes "Logout
// Ann...". Without a profile the name is empty. onUserLogoutSuccess puts the plain title back, and
// a call before buildMenu does nothing.
void PZAppDelegate::retitleLogoutMenuItem()
{
    if (!m_logoutMenuItem)
        return;
    const QString name = m_userProfileModel ? m_userProfileModel->getName() : QString();
    m_logoutMenuItem->setText(StringFormat::fill(localizedString(QStringLiteral("Logout %@...")), name));
}

// Items are compared by pointer. The six listed here need a user, so the shell rule decides from
// the user state; about, check for updates, hide and quit fall through and stay enabled. A new
// item that needs a user must be added to the list.
bool PZAppDelegate::validateMenuItem(const QAction* item) const
{
    const QAction* userItems[] = {m_preferenceMenuItem, m_logoutMenuItem, m_uploadFileMenuItem,
                                  m_captureScreenMenuItem, m_recordScreenMenuItem, m_meetMenuItem};
    for (const QAction* userItem : userItems) {
        if (item == userItem)
            return PZShellRules::isUserMenuItemEnabled(userState());
    }
    return true;
}

// Reads the user state afresh for each item. It runs when the menu is about to show, so a change
// of state shows at the next opening without a call from the sign-in code.
void PZAppDelegate::validateMenuItems()
{
    if (!m_firstMenu)
        return;
    for (QAction* item : m_firstMenu->actions()) {
        // actions() returns the separators too, as they are actions themselves; they have no state
        // to set.
        if (!item->isSeparator())
            item->setEnabled(validateMenuItem(item));
    }
}

void PZAppDelegate::preferencesMenuClick()
{
    PZ_LOG_ENTRY();
    // One window at a time: a further click shows the existing controller again. The field is
    // cleared by preferencesWindowControllerWindowWillClose, after which the next click builds a
    // new one.
    if (!m_preferencesWindowController) {
        m_preferencesWindowController = new PZPreferencesWindowController(
            agentManager(), agentInformation(), UserDefaults::standardUserDefaults());
        m_preferencesWindowController->setDelegate(this);
    }
    m_preferencesWindowController->showWindow();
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
    PZ_LOG_ENTRY();
    // Only once the self-upgrade has been set up; its menu item is hidden until then.
    if (m_autoUpgradeController)
        m_autoUpgradeController->startManualUprgade();
}

void PZAppDelegate::hideMenuClick()
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The status item's window and the menus are top-level widgets as well; without these
        // casts they would be minimized along with the ordinary windows.
        if (!window->isVisible() || qobject_cast<StatusItemWindow*>(window) || qobject_cast<QMenu*>(window))
            continue;
        window->showMinimized();
    }
    // The web windows are the web host's, in a process of their own.
    if (PZWebClient* web = m_web->loaded())
        web->minimizeAllWindow();
}

void PZAppDelegate::quitMenuClick()
{
    // The program may go on after this: terminate can ask about a running transfer, and the user
    // can cancel.
    terminate();
}

// Can be called at each sign-in. Qt::UniqueConnection recognises a repeated connection because the
// slot is a member function; it would not do so for a lambda, and each change would then be
// handled several times.
void PZAppDelegate::setupShortcuts()
{
    PZ_LOG_ENTRY();
    // One observation whatever the number of sign-ins; each change re-registers.
    connect(UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, this,
            &PZAppDelegate::observeValueForKeyPath, Qt::UniqueConnection);
    // The signal reports changes, so shortcuts already stored need this direct pass to be
    // registered at all.
    for (const HotKeyEntry& entry : kHotKeys)
        observeValueForKeyPath(QString::fromLatin1(entry.key));
}

// Looks the name up in the hot key table, matching exactly and by case. True means that the name
// was found and its action called, not that the action went through: "recordScreen" returns true
// even when it merely led to the sign-in offer.
bool PZAppDelegate::performAction(const QString& identifier)
{
    for (const HotKeyEntry& entry : kHotKeys) {
        if (identifier == QLatin1String(entry.key)) {
            (this->*entry.action)();
            return true;
        }
    }
    PZ_LOG_ERROR("no action is named %@", identifier);
    return false;
}

// Gives the names performAction accepts, in table order: clipScreen, meet, recordScreen,
// uploadFile.
QStringList PZAppDelegate::actionNames()
{
    QStringList names;
    for (const HotKeyEntry& entry : kHotKeys)
        names.append(QString::fromLatin1(entry.key));
    return names;
}

// Brings one hot key in line with its stored value: the old binding goes, the new value is read
// and checked, then it is registered and the outcome recorded. Afterwards m_hotKeyProblems holds
// an entry for the key just when a stored shortcut could not be bound, and the menu item shows a
// shortcut just when it was.
void PZAppDelegate::observeValueForKeyPath(const QString& key)
{
    const HotKeyEntry* entry = nullptr;
    for (const HotKeyEntry& candidate : kHotKeys) {
        if (key == QLatin1String(candidate.key))
            entry = &candidate;
    }
    // The signal is not limited to hot keys, so changes to other settings end here.
    if (!entry)
        return;
    PZ_LOG("start");
    HotKeyCenter* center = HotKeyCenter::sharedCenter();
    // Done before the new value is looked at, so the old combination stops working even if the new
    // one is empty or refused.
    center->unregisterHotKey(key);
    const QKeySequence shortcut = HotKeyCenter::shortcutFromValue(UserDefaults::standardUserDefaults()->objectForKey(key));
    // Having no shortcut is a valid choice and not a problem, so an earlier problem is forgotten
    // and the menu item loses its shortcut.
    if (shortcut.isEmpty()) {
        m_hotKeyProblems.remove(key);
        if (QAction* item = (this->*(entry->menuItem))())
            item->setShortcut(QKeySequence());
        PZ_LOG("End");
        return;
    }
    // The callback is kept after this method returns. The QPointer turns null once the delegate is
    // destroyed, and a late key press then does nothing.
    QPointer<PZAppDelegate> self(this);
    const auto action = entry->action;
    QString error;
    bool bound = false;
    if (!ShortcutRecorder::isHotKeyCombination(shortcut)) {
        // A bare key would be taken from every program on the desktop.
        error = ShortcutRecorder::combinationRule();
    } else {
        // The error string is passed for the reason of a refusal, which is then logged and kept
        // for the preferences window.
        bound = center->registerHotKey(
            key, shortcut, [self, action] {
                if (self)
                    (self.data()->*action)();
            },
            &error);
    }
    // A success has to remove the old entry, or the preferences window would go on showing a
    // problem that is solved.
    if (bound) {
        m_hotKeyProblems.remove(key);
    } else {
        m_hotKeyProblems.insert(key, error);
        PZ_LOG_ERROR("the hot key %@ (%@) is not registered: %@", key, shortcut.toString(QKeySequence::PortableText),
                     error);
    }
    // The menu names only a key that works.
    if (QAction* item = (this->*(entry->menuItem))())
        item->setShortcut(bound ? QKeySequence(shortcut[0]) : QKeySequence());
    PZ_LOG("End");
}

void PZAppDelegate::updateDockBadgeWithUnreadFeedCount(qint64 count)
{
    // The rule decides on the number and on whether the badge shows. A count of 0 is passed
    // through like the others, which is how autoUpgradeControllerNeedUpdate resets the badge.
    const PZShellRules::DockBadge badge = PZShellRules::dockBadgeForUnreadCount(count);
    // Made with the first badge: its session bus is not needed before.
    if (!m_dockTile)
        m_dockTile = std::make_unique<DockTile>();
    m_dockTile->setBadge(badge.count, badge.visible);
}

void PZAppDelegate::updateMenuLogoWithUnreadFeedCont(qint64 count, bool inMeet)
{
    // Text and image come from one call of the rule, so they belong to the same count and meet
    // state. Without a popup the result is dropped, not saved for later.
    const PZShellRules::MenuLogo logo = PZShellRules::menuLogoForUnreadCount(count, inMeet);
    if (m_statusItemPopup)
        m_statusItemPopup->updateText(logo.text, Bundle::image(logo.imageName));
}
