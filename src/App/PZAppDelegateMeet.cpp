// Meets: starting and joining one, the web windows' meet state, the one meet
// whose roster is followed, the ring one second after the timeline reports a
// meet, and the ring's answers.
#include "App/PZAppDelegate.h"

#include "App/PZAppWebWindows.h"
#include "App/PZUserNotificationCenter.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "SDK/LiveSessionModel.h"
#include "Modules/PZWebClientLoader.h"
#include "SDK/SdkConstants.h"

#include <QTimer>

void PZAppDelegate::followMeet(const QString& sessionKey)
{
    stopFollowingMeet();
    m_sessionKey = sessionKey;
    // What the user did in an earlier meet says nothing of this one; the new
    // model reports the user's entry at once when there is one.
    m_isEnterMeetFromDevice = false;
    m_liveSessionModel = std::make_unique<LiveSessionModel>(this, m_sessionKey);
}

void PZAppDelegate::stopFollowingMeet()
{
    if (!m_liveSessionModel)
        return;
    m_liveSessionModel->cleanup();
    // It may be what is calling us: let it go once the call is over.
    m_liveSessionModel.release()->deleteLater();
}

void PZAppDelegate::statusItemPopupViewControllerRequestJoinMeet(PZStatusItemPopupViewController*,
                                                                 const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    if (!board)
        return;
    followMeet(board->getSessionKey());
    // One ring at a time: a newer meet takes the place of the ring still to
    // come, as it takes the followed roster's. A flood of meets rings once.
    while (!m_pendingRings.isEmpty())
        cancelPendingRing(m_pendingRings.first().board->getBoardId());
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    timer->setInterval(kRingDelayMs);
    connect(timer, &QTimer::timeout, this, [this, board] {
        cancelPendingRing(board->getBoardId());
        setupRingWindowWithSessinKey(board);
    });
    timer->start();
    m_pendingRings.append({board, timer});
}

void PZAppDelegate::statusItemPopupViewControllerUnRequestJoinMeet(PZStatusItemPopupViewController*,
                                                                   const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    if (!board)
        return;
    cancelPendingRing(board->getBoardId());
    // Only this meet's ring goes; a ring of another meet stays, and a hidden
    // one is never shown by it.
    closeRingWindowWithSessinKey(board->getSessionKey());
}

void PZAppDelegate::cancelPendingRing(const QString& boardId)
{
    for (qsizetype i = m_pendingRings.size() - 1; i >= 0; --i) {
        if (m_pendingRings.at(i).board->getBoardId() != boardId)
            continue;
        QTimer* timer = m_pendingRings.at(i).timer;
        timer->stop();
        // Later: this may run inside that timer's own timeout.
        timer->disconnect(this);
        timer->deleteLater();
        m_pendingRings.removeAt(i);
    }
}

void PZAppDelegate::dropMeetFollowing()
{
    while (!m_pendingRings.isEmpty())
        cancelPendingRing(m_pendingRings.first().board->getBoardId());
    if (m_ringWindowController)
        closeRingWindowWithSessinKey(m_ringWindowController->sessionKey());
    stopFollowingMeet();
    m_sessionKey.clear();
    m_isEnterMeetFromDevice = false;
}

QStringList PZAppDelegate::pendingRings() const
{
    QStringList ids;
    for (const PendingRing& ring : m_pendingRings)
        ids.append(ring.board->getBoardId());
    return ids;
}

void PZAppDelegate::userNotificationCenterRequestJoinMeet(PZUserNotificationCenter*, const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    // A message without a key names no meet: the followed one stays.
    if (sessionKey.isEmpty())
        return;
    followMeet(sessionKey);
}

void PZAppDelegate::setupRingWindowWithSessinKey(const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    const PZWebClient* web = m_web->loaded();
    if (m_isEnterMeetFromDevice || (web && web->isBingInMeet()))
        return;
    // A newer ring replaces the one shown; that one goes from the screen too.
    if (m_ringWindowController) {
        m_ringWindowController->setDelegate(nullptr);
        m_ringWindowController->closeWindow();
    }
    // Every ring plays the one calling sound, so that one sound stream serves them all.
    if (!m_ringSound)
        m_ringSound = std::make_unique<Sound>(QStringLiteral("meetcalling"), QStringLiteral("caf"));
    m_ringWindowController = new PZMeetRingRequestWindowController(board, m_ringSound.get());
    m_ringWindowController->setDelegate(this);
    m_ringWindowController->showOrCloseWindow();
}

void PZAppDelegate::closeRingWindowWithSessinKey(const QString& sessionKey)
{
    if (!m_ringWindowController || m_ringWindowController->sessionKey() != sessionKey)
        return;
    m_ringWindowController->setDelegate(nullptr);
    m_ringWindowController->closeWindow();
    m_ringWindowController = nullptr;
    stopRingSound();
}

void PZAppDelegate::stopRingSound()
{
    if (m_ringSound)
        m_ringSound->stop();
}

void PZAppDelegate::onUserRosterEnter(const CSessionRosterPtr& roster)
{
    PZ_LOG("roster id = %@, userId = %@", roster->getRosterId(), roster->getUserId());
    m_isEnterMeetFromDevice = true;
    closeRingWindowWithSessinKey(m_sessionKey);
}

void PZAppDelegate::onUserRosterLeft(const CSessionRosterPtr& roster)
{
    PZ_LOG("roster id = %@, userId = %@", roster->getRosterId(), roster->getUserId());
    m_isEnterMeetFromDevice = false;
    PZ_LOG_ENTRY();
}

void PZAppDelegate::onUserNotJoin()
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::onSessionEnded()
{
    PZ_LOG_ENTRY();
    m_isEnterMeetFromDevice = false;
    stopFollowingMeet();
}

void PZAppDelegate::meetRingRequestWindowControllerAcceptMeetBoard(PZMeetRingRequestWindowController*,
                                                                   const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    joinMeetWithSessionKey(board ? board->getSessionKey() : QString());
}

void PZAppDelegate::meetRingRequestWindowControllerDeclineMeetBoard(PZMeetRingRequestWindowController* controller,
                                                                    const CUserBoardPtr&)
{
    PZ_LOG_ENTRY();
    if (!controller)
        return;
    controller->setDelegate(nullptr);
    controller->closeWindow();
    if (controller == m_ringWindowController) {
        m_ringWindowController = nullptr;
        stopRingSound();
    }
}

void PZAppDelegate::startMeetWithEmail(const QString& email)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = m_web->signedInClient())
        web->searchActions()->globalSearchResultViewControllerStartMeetWithEmail(nullptr, email);
}

void PZAppDelegate::joinMeetWithSessionKey(const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    closeRingWindowWithSessinKey(sessionKey);
    if (PZWebClient* web = m_web->signedInClient())
        web->joinMeet(sessionKey);
}

void PZAppDelegate::openMeetModule()
{
    PZ_LOG_ENTRY();
    if (userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_web->client())
        web->startMeet();
}

void PZAppDelegate::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = true;
    updateMenuLogoWithUnreadFeedCont(0, true);
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(true);
}

void PZAppDelegate::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = false;
    updateMenuLogoWithUnreadFeedCont(0, false);
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(false);
}
