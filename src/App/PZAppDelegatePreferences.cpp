// The preferences window and the self-upgrade.
#include "App/PZAppDelegate.h"

#include "Agent/PZAgentInformation.h"
#include "App/PZAppCapture.h"
#include "App/PZUserStoryWindowController.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Popup/HUStatusItemPopup.h"
#include "Preferences/PZPreferencesWindowController.h"
#include "SelfUpgrade/PZAutoUpgradeController.h"

// Looks after the preferences window and the self-upgrade, and links them: the window's switch
// starts the automatic upgrade or stops its timer. setupAutoUpgrade makes the upgrade controller
// once and starts it if the stored preference says so. When an update is due the program's windows
// are closed and the status item is disabled; a failed upgrade enables it again and opens the
// timeline.
PZPreferencesWindowController* PZAppDelegate::preferencesWindowController() const
{
    return m_preferencesWindowController;
}

void PZAppDelegate::preferencesWindowControllerWindowWillClose(PZPreferencesWindowController* controller)
{
    PZ_LOG_ENTRY();
    // A report from another controller must not clear the field of the current one.
    if (controller != m_preferencesWindowController)
        return;
    m_preferencesWindowController = nullptr;
    // The controller is still in the middle of its own report, so its deletion waits for the event
    // loop.
    controller->deleteLater();
}

void PZAppDelegate::preferencesWindowControllerDidStartAutoUpgrade(PZPreferencesWindowController*, bool on)
{
    PZ_LOG("auto upgrade = %d", int(on));
    // Before setupAutoUpgrade there is nothing to switch; it reads the stored preference itself.
    if (!m_autoUpgradeController)
        return;
    if (on)
        m_autoUpgradeController->startAutoUpgrade();
    else
        m_autoUpgradeController->killUpgradeTimer();
}

void PZAppDelegate::setupAutoUpgrade()
{
    PZ_LOG_ENTRY();
    if (m_autoUpgradeController)
        return;
    m_autoUpgradeController = std::make_unique<PZAutoUpgradeController>();
    m_autoUpgradeController->setDelegate(this);
    if (agentInformation()->getPreferencesAutoUpdate())
        m_autoUpgradeController->startAutoUpgrade();
}

void PZAppDelegate::autoUpgradeControllerNeedUpdate(PZAutoUpgradeController*, bool)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->setEnable(false);
    // The clip, the recorder, the agent's set-up, the preferences and the web windows.
    closeAllOpendWindow();
    m_capture->closeUploadWindow();
    if (PZUserStoryWindowController* signIn = m_userStoryWindowController) {
        // Cleared and detached before close(), so that closing sends no report back here and no
        // other code finds a controller on its way out.
        m_userStoryWindowController = nullptr;
        signIn->setDelegate(nullptr);
        signIn->close();
        signIn->deleteLater();
    }
    updateDockBadgeWithUnreadFeedCount(0);
}

void PZAppDelegate::autoUpgradeControllerUpgradeFailed(PZAutoUpgradeController*, const QString& description)
{
    PZ_LOG("upgrade failed: %@", description);
    if (m_statusItemPopup)
        m_statusItemPopup->setEnable(true);
    openTimeline();
}

void PZAppDelegate::preferencesWindowControllerLogout(PZPreferencesWindowController*)
{
    logoutMenuClick();
}

QString PZAppDelegate::preferencesWindowControllerShortcutProblem(PZPreferencesWindowController*, const QString& key)
{
    // A key without an entry gives an empty string, meaning no known problem.
    return m_hotKeyProblems.value(key);
}
