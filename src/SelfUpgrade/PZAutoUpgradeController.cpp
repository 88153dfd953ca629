/*
 * Runs upgrade checks through one session at a time, either from a repeating timer or at the
 * user's request. The session reports back through the delegate methods, and m_isManual decides
 * how they answer: a manual check shows its progress window and installs at once, a timed one
 * stays quiet until an update is ready and then asks. m_lastCount holds the time from which the
 * next timed check is counted. The session can be null when it could not be created, so its users
 * test it first.
 */
#include "SelfUpgrade/PZAutoUpgradeController.h"

#include "Helpers/Utilities/PZCommonUtility.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/LocalizedString.h"
#include "SelfUpgrade/PZAutoUpgradeControllerDelegate.h"
#include "SelfUpgrade/PZManualUpgradeProgressWindowController.h"
#include "SelfUpgrade/PZUpgradeSession.h"
#include "SelfUpgrade/PZUpgradeWarningWindowController.h"

#include <QPushButton>
#include <QTimer>

PZAutoUpgradeController::PZAutoUpgradeController(Clock clock, SessionSetUp setUp, QObject* parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_sessionSetUp(std::move(setUp))
{
    // Counting from construction makes the first timed check wait a full interval.
    m_lastCount = now();
    makeSession();
}

PZAutoUpgradeController::~PZAutoUpgradeController()
{
    killUpgradeTimer();
    // The session outlives this body by a moment, and without a delegate it cannot call into a
    // half-destroyed controller.
    if (m_upgradeSession)
        m_upgradeSession->setDelegate(nullptr);
}

uint32_t PZAutoUpgradeController::now() const
{
    return m_clock ? m_clock() : uint32_t(currentTimeSeconds());
}

void PZAutoUpgradeController::makeSession()
{
    auto session = std::make_unique<PZUpgradeSession>();
    if (!session->created()) {
        m_upgradeSession.reset();
        return;
    }
    // The delegate is set first, so the set-up function gets a session already connected and may
    // replace that.
    session->setDelegate(this);
    if (m_sessionSetUp)
        m_sessionSetUp(session.get());
    m_upgradeSession = std::move(session);
}

void PZAutoUpgradeController::startAutoUpgrade()
{
    // A second start replaces the running timer, so there are never two.
    killUpgradeTimer();
    m_upgradeTimer = new QTimer(this);
    m_upgradeTimer->setInterval(kTimerIntervalMs);
    connect(m_upgradeTimer, &QTimer::timeout, this, &PZAutoUpgradeController::upgradeTimeOut);
    m_upgradeTimer->start();
}

void PZAutoUpgradeController::killUpgradeTimer()
{
    if (!m_upgradeTimer)
        return;
    m_upgradeTimer->stop();
    m_upgradeTimer->deleteLater();
    m_upgradeTimer = nullptr;
}

void PZAutoUpgradeController::upgradeTimeOut()
{
    PZ_LOG_ENTRY();
    const uint32_t current = now();
    // The timer ticks independently of the check interval; most of the work is deciding not to
    // check. A session that is busy or holds a ready update is left alone.
    if (!m_upgradeSession || m_upgradeSession->state() != PZUpgradeSession::Idle
        || elapsedTicks(m_lastCount, current) < kCheckIntervalSeconds)
        return;
    m_isManual = false;
    // Counted from the start of the check, so a failed one also waits a full interval before the
    // next.
    m_lastCount = current;
    m_upgradeSession->checkForUpdate();
}

void PZAutoUpgradeController::startManualUprgade()
{
    PZ_LOG_ENTRY();
    // An update already fetched by a timed check is installed directly, with no new check and no
    // progress window.
    if (m_upgradeSession && m_upgradeSession->state() == PZUpgradeSession::ReadyToInstall) {
        closeWarningWindow();
        m_upgradeSession->installUpdate();
        return;
    }
    m_manualUpgradeWindowController = std::make_unique<PZManualUpgradeProgressWindowController>();
    m_manualUpgradeWindowController->showWindowWithAnimation();
    if (m_upgradeSession) {
        // The delegate goes before the cancel, so nothing the old session reports while cancelling
        // is taken for the new check's result.
        m_upgradeSession->setDelegate(nullptr);
        m_upgradeSession->cancelUpdate();
    }
    makeSession();
    // Set before the check starts, because the session's callbacks read it. It stays set until a
    // timed check begins.
    m_isManual = true;
    closeWarningWindow();
    if (!m_upgradeSession) {
        endManualCheck(localizedString(QStringLiteral("Upgrade failed!")));
        return;
    }
    m_upgradeSession->checkForUpdate();
}

void PZAutoUpgradeController::closeWarningWindow()
{
    if (!m_warnningWindowController)
        return;
    m_warnningWindowController->close();
    // Its button may be the one whose click runs now.
    m_warnningWindowController.release()->deleteLater();
}

void PZAutoUpgradeController::endManualCheck(const QString& message)
{
    // There is no window until the first manual check.
    if (!m_manualUpgradeWindowController)
        return;
    m_manualUpgradeWindowController->enableCloseButton(true);
    m_manualUpgradeWindowController->stopIndicator();
    m_manualUpgradeWindowController->showMessage(message);
}

// A timed check says nothing here, whichever way it turns out. In a manual one, a found update
// goes to the delegate and the window stays in progress.
void PZAutoUpgradeController::upgradeSessionNeedUpdate(PZUpgradeSession* session, bool needUpdate)
{
    Q_UNUSED(session);
    if (!m_isManual)
        return;
    if (needUpdate) {
        if (m_delegate)
            m_delegate->autoUpgradeControllerNeedUpdate(this, true);
    } else {
        endManualCheck(localizedString(QStringLiteral("Your version is up to date.")));
    }
}

void PZAutoUpgradeController::upgradeSessionWantsToInstallUpdate(PZUpgradeSession* session, const QString& version)
{
    // The user asked for this update, so there is no second question.
    if (m_isManual) {
        session->installUpdate();
        return;
    }
    // Only one warning is kept open, and it names the newest version offered.
    closeWarningWindow();
    m_warnningWindowController = std::make_unique<PZUpgradeWarningWindowController>();
    m_warnningWindowController->setUpgradedVersion(version);
    m_warnningWindowController->showWindow();
    connect(m_warnningWindowController->laterButton(), &QPushButton::clicked, this,
            &PZAutoUpgradeController::laterButtonClick);
    connect(m_warnningWindowController->installButton(), &QPushButton::clicked, this,
            &PZAutoUpgradeController::installButtonClick);
}

void PZAutoUpgradeController::laterButtonClick()
{
    closeWarningWindow();
    updatePackage(false);
}

void PZAutoUpgradeController::installButtonClick()
{
    closeWarningWindow();
    updatePackage(true);
}

// Carries out the answer to the warning: installs, or cancels the session for "later". Returns
// false when there is no session or nothing is ready to install.
bool PZAutoUpgradeController::updatePackage(bool install)
{
    // Either answer restarts the interval, so "later" puts off the next timed check by its full
    // length.
    m_lastCount = now();
    if (!m_upgradeSession)
        return false;
    if (install) {
        // The state is tested again because it may have changed while the warning stood open.
        if (m_upgradeSession->state() != PZUpgradeSession::ReadyToInstall)
            return false;
        m_upgradeSession->installUpdate();
        return true;
    }
    m_upgradeSession->cancelUpdate();
    return true;
}

// A failure reaches the delegate for timed and manual checks alike, but the window only for manual
// ones.
void PZAutoUpgradeController::upgradeSessionDidFailWithErrorCode(PZUpgradeSession* session, int code,
                                                                 const QString& description)
{
    PZ_LOG("error code, %d, description, %@", code, description);
    session->cancelUpdate();
    if (m_isManual)
        endManualCheck(localizedString(QStringLiteral("Upgrade failed!")));
    if (m_delegate)
        m_delegate->autoUpgradeControllerUpgradeFailed(this, description);
}

// This and the two callbacks after it only write to the log; no window, delegate or timer reacts
// to them.
void PZAutoUpgradeController::upgradeSessionDidFinishUpdate(PZUpgradeSession* session, bool finished)
{
    Q_UNUSED(session);
    PZ_LOG("finished, %d", int(finished));
}

void PZAutoUpgradeController::upgradeSessionDidChangeState(PZUpgradeSession* session, int state)
{
    Q_UNUSED(session);
    PZ_LOG("state, %d", state);
}

void PZAutoUpgradeController::upgradeSessionDidChangeProgress(PZUpgradeSession* session, double fraction)
{
    Q_UNUSED(session);
    PZ_LOG("progress, %f", fraction);
}
