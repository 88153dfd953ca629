// Quit and logout.
#include "App/PZAppDelegate.h"

#include "App/PZAppAgent.h"
#include "AppRules/PZShellRules.h"
#include "App/PZUserNotificationCenter.h"
#include "Capture/Record/PZRecordingHandOff.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "App/PZAppWebWindows.h"
#include "Modules/PZWebClientLoader.h"
#include "Platform/LocalizedString.h"
#include "Platform/NotificationCenter.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserProfileModel.h"
#include "App/PZAppTransfers.h"
#include "Transfer/PZUploadRequestManager.h"
#include "SelfUpgrade/PZAutoUpgradeController.h"
#include "Upgrade/PZPluginUpgradeController.h"

#include <QCoreApplication>

// Takes the program through quitting and logging out. terminate asks if the rules want it, cleans
// up once and ends the event loop; a signal skips the question. A confirmed logout cancels the
// transfers, unlinks this computer through m_agent and then logs the profile model out. Both
// unregister reports call m_agent->unregistered(), so a failed unlinking does not hold up the
// logout.
void PZAppDelegate::agentManagerUnregisterAgentSuccess(PZAgentManager*, const QString& agentId)
{
    PZ_LOG("uniqueId = %@", agentId);
    m_agent->unregistered();
}

void PZAppDelegate::agentManagerUnregisterAgentFailedWithMessage(PZAgentManager*, qint32 code, const QString& message)
{
    PZ_LOG("code=%d message=%@", code, message);
    // The logout goes on even when this computer could not be unlinked.
    m_agent->unregistered();
}

// loaded() can return null, so m_transfers has to accept a null client, here and in
// cancelAllTransfers.
bool PZAppDelegate::isTransferRunning() const
{
    return m_transfers->isRunning(m_web->loaded());
}

void PZAppDelegate::cancelAllTransfers()
{
    m_transfers->cancelAll(m_web->loaded());
}

// A cancelled question changes nothing, and the next call asks again. Once the clean-up has run,
// m_terminated makes further calls return at once.
void PZAppDelegate::terminate()
{
    if (m_terminated)
        return;
    if (applicationShouldTerminate() != TerminateReply::TerminateNow)
        return;
    applicationWillTerminate();
    QCoreApplication::quit();
}

// Asks nothing, unlike terminate, and drops the upload tasks straight away. The quit is queued
// even if the clean-up had already run.
void PZAppDelegate::terminateOnSignal(int signal)
{
    PZ_LOG("signal %d: quitting", signal);
    m_transfers->manager()->cancelAllTask();
    applicationWillTerminate();
    // Queued behind the dropped tasks' deletion, which removes their copies.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

PZAppDelegate::TerminateReply PZAppDelegate::applicationShouldTerminate()
{
    if (!PZShellRules::quitNeedsQuestion(userState(), isTransferRunning()))
        return TerminateReply::TerminateNow;
    // Starts as cancel, so that nothing but the first button, Quit, ends the program. The callback
    // writes to this local by reference, which requires showModalMessage to return after the
    // answer and not before.
    TerminateReply reply = TerminateReply::TerminateCancel;
    PZAlertBlocks::showModalMessage(
        localizedString(QStringLiteral("Upload or download file is in progress, Do you want to quit Plenzo?")),
        QString(), PZAlertBlocks::Warning,
        {localizedString(QStringLiteral("Quit")), localizedString(QStringLiteral("Cancel"))},
        [&reply](intptr_t code) {
            if (code == PZAlertBlocks::kFirstButtonReturn)
                reply = TerminateReply::TerminateNow;
        });
    // Transfers are stopped after the user has agreed; on cancel they carry on untouched.
    if (reply == TerminateReply::TerminateNow)
        cancelAllTransfers();
    return reply;
}

void PZAppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    // Set before the clean-up steps: it keeps them from running twice, and tellKeptRecordings,
    // reached through cleanupRecordScreen, reads it to choose a desktop notification over an
    // alert.
    m_terminated = true;
    PZ_LOG_ENTRY();
    NotificationCenter::defaultCenter()->removeObserver(this);
    cleanupShareExtension();
    // The recorder was lent the binder SDK's raw pointer, so it has to be closed before
    // cleanupBinderSDK resets the owner.
    cleanupRecordScreen();
    cleanupUserProfile();
    cleanupBinderSDK();
    cleanAutoUpgrade();
}

void PZAppDelegate::tellKeptRecordings(const QStringList& kept)
{
    const QString text = PZRecordingHandOff::keptNotice(kept);
    // No text means there is nothing to tell, and the user is not disturbed.
    if (text.isEmpty())
        return;
    PZ_LOG("recordings kept: %d", int(kept.size()));
    if (m_terminated) {
        // No window outlives quit; the desktop keeps the notice.
        PZUserNotificationCenter::defaultUserNotificationCenter()->deliverLocalNotification(text);
        return;
    }
    // The alert belongs to no window and needs no callback, since OK is the one possible answer.
    PZAlertBlocks::showSheetModalForWindow(nullptr, localizedString(QStringLiteral("Your screen recording was kept")),
                                           text, PZAlertBlocks::Informational, {localizedString(QStringLiteral("OK"))},
                                           nullptr);
}

void PZAppDelegate::cleanupUserProfile()
{
    PZ_LOG_ENTRY();
    if (!m_userProfileModel)
        return;
    m_userProfileModel->cleanup();
    // Deleted through the event loop, because a logout report leads here and the model may still
    // be at work further up the call stack. The field is cleared at once, and the null tests
    // elsewhere then see that there is no profile.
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
    // Both timers are stopped before their controllers go, so no upgrade check starts during the
    // quit. The plug-in controller is deleted by the event loop, the other one immediately by its
    // owner.
    if (m_pluginUpgradeController) {
        m_pluginUpgradeController->killUpgradeTimer();
        m_pluginUpgradeController->deleteLater();
        m_pluginUpgradeController = nullptr;
    }
    if (m_autoUpgradeController) {
        m_autoUpgradeController->killUpgradeTimer();
        m_autoUpgradeController.reset();
    }
}

void PZAppDelegate::logoutQuestion()
{
    const bool running = isTransferRunning();
    // The event loop runs while the question is open, so the delegate could be gone when the
    // answer comes; the callback tests for that.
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
    // Tested before anything is undone: without a profile the transfers go on and the computer
    // stays linked.
    if (!m_userProfileModel) {
        PZ_LOG_ERROR("no profile model to log out with");
        return;
    }
    cancelAllTransfers();
    // Unlink this computer first; the logout follows whichever way that ends.
    QPointer<PZAppDelegate> self(this);
    m_agent->unregisterThen(this, [self] {
        // The unlinking may finish later, so both the delegate and the profile model are tested
        // again when this runs.
        if (self && self->m_userProfileModel)
            self->m_userProfileModel->logout();
    });
}

// Drops the profile first, then what was shown for it: the notifications and the name in the
// logout title, which goes back to the plain word.
void PZAppDelegate::onUserLogoutSuccess()
{
    PZ_LOG_ENTRY();
    cleanupUserProfile();
    PZUserNotificationCenter::defaultUserNotificationCenter()->clearNotifications();
    if (m_logoutMenuItem)
        m_logoutMenuItem->setText(localizedString(QStringLiteral("Logout")));
    m_isUserLogin = false;
}

// The profile model and m_isUserLogin are left as they are, so the logout can be tried again.
void PZAppDelegate::onUserLogoutFailed(qint32 code, const QString& message)
{
    PZ_LOG("code=%d message=%@", code, message);
}
