#include "App/PZAppMeets.h"

#include "App/PZAppWebWindows.h"
#include "Modules/PZWebClient.h"
#include "Platform/Sound.h"
#include "SDK/LiveSessionModel.h"

#include <QTimer>

PZAppMeets::PZAppMeets(UserMeetStatusDelegate* statusDelegate,
                       PZMeetRingRequestWindowControllerDelegate* ringDelegate, PZAppWebWindows* web)
    : m_statusDelegate(statusDelegate)
    , m_ringDelegate(ringDelegate)
    , m_web(web)
{
}

PZAppMeets::~PZAppMeets()
{
    delete m_ringWindowController;
    drop();
}

void PZAppMeets::follow(const QString& sessionKey)
{
    stopFollowing();
    m_sessionKey = sessionKey;
    // What the user did in an earlier meet says nothing of this one; the new
    // model reports the user's entry at once when there is one.
    m_isEnterMeetFromDevice = false;
    m_liveSessionModel = std::make_unique<LiveSessionModel>(m_statusDelegate, m_sessionKey);
}

void PZAppMeets::stopFollowing()
{
    if (!m_liveSessionModel)
        return;
    m_liveSessionModel->cleanup();
    // It may be what is calling us: let it go once the call is over.
    m_liveSessionModel.release()->deleteLater();
}

void PZAppMeets::requestJoin(const CUserBoardPtr& board)
{
    if (!board)
        return;
    follow(board->getSessionKey());
    // One ring at a time: a newer meet takes the place of the ring still to
    // come, as it takes the followed roster's. A flood of meets rings once.
    cancelPendingRings();
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    timer->setInterval(kRingDelayMs);
    QObject::connect(timer, &QTimer::timeout, timer, [this, board] {
        cancelPendingRing(board->getBoardId());
        ring(board);
    });
    timer->start();
    m_pendingRings.append({board, timer});
}

void PZAppMeets::unrequestJoin(const CUserBoardPtr& board)
{
    if (!board)
        return;
    cancelPendingRing(board->getBoardId());
    // Only this meet's ring goes; a ring of another meet stays, and a hidden
    // one is never shown by it.
    closeRingWindowWithSessinKey(board->getSessionKey());
}

void PZAppMeets::cancelPendingRing(const QString& boardId)
{
    for (qsizetype i = m_pendingRings.size() - 1; i >= 0; --i) {
        if (m_pendingRings.at(i).board->getBoardId() != boardId)
            continue;
        QTimer* timer = m_pendingRings.at(i).timer;
        timer->stop();
        // Later: this may run inside that timer's own timeout.
        timer->disconnect();
        timer->deleteLater();
        m_pendingRings.removeAt(i);
    }
}

void PZAppMeets::cancelPendingRings()
{
    while (!m_pendingRings.isEmpty())
        cancelPendingRing(m_pendingRings.first().board->getBoardId());
}

QStringList PZAppMeets::pendingRings() const
{
    QStringList ids;
    for (const PendingRing& ring : m_pendingRings)
        ids.append(ring.board->getBoardId());
    return ids;
}

void PZAppMeets::ring(const CUserBoardPtr& board)
{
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
    m_ringWindowController->setDelegate(m_ringDelegate);
    m_ringWindowController->showOrCloseWindow();
}

void PZAppMeets::closeRingWindowWithSessinKey(const QString& sessionKey)
{
    if (!m_ringWindowController || m_ringWindowController->sessionKey() != sessionKey)
        return;
    m_ringWindowController->setDelegate(nullptr);
    m_ringWindowController->closeWindow();
    m_ringWindowController = nullptr;
    stopRingSound();
}

void PZAppMeets::join(const QString& sessionKey)
{
    closeRingWindowWithSessinKey(sessionKey);
    if (PZWebClient* web = m_web->signedInClient())
        web->joinMeet(sessionKey);
}

void PZAppMeets::declined(PZMeetRingRequestWindowController* controller)
{
    if (!controller)
        return;
    controller->setDelegate(nullptr);
    controller->closeWindow();
    if (controller == m_ringWindowController) {
        m_ringWindowController = nullptr;
        stopRingSound();
    }
}

void PZAppMeets::showRing()
{
    if (m_ringWindowController)
        m_ringWindowController->showWindow();
}

void PZAppMeets::orderRingFront()
{
    if (m_ringWindowController)
        m_ringWindowController->orderFront();
}

void PZAppMeets::stopRingSound()
{
    if (m_ringSound)
        m_ringSound->stop();
}

void PZAppMeets::userEntered()
{
    m_isEnterMeetFromDevice = true;
    closeRingWindowWithSessinKey(m_sessionKey);
}

void PZAppMeets::userLeft()
{
    m_isEnterMeetFromDevice = false;
}

void PZAppMeets::sessionEnded()
{
    m_isEnterMeetFromDevice = false;
    stopFollowing();
}

void PZAppMeets::drop()
{
    cancelPendingRings();
    if (m_ringWindowController)
        closeRingWindowWithSessinKey(m_ringWindowController->sessionKey());
    stopFollowing();
    m_sessionKey.clear();
    m_isEnterMeetFromDevice = false;
}
