// Meets: starting and joining one, the web windows' meet state, and the
// followed roster's and the ring window's reports, for PZAppMeets.
#include "App/PZAppDelegate.h"

#include "App/PZAppMeets.h"
#include "App/PZAppWebWindows.h"
#include "App/PZUserNotificationCenter.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZWebClient.h"
#include "SDK/SdkConstants.h"

// Passes meet requests from the popup, the notifications and the ring window to m_meets, and asks
// the web client to start new ones. Roster reports and the end of a session go to m_meets as well.
// The web content's enter and leave reports work as a pair: they switch m_inMeet, the status image
// and the notification centre's silence on and off together.
void PZAppDelegate::statusItemPopupViewControllerRequestJoinMeet(PZStatusItemPopupViewController*,
                                                                 const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    m_meets->requestJoin(board);
}

void PZAppDelegate::statusItemPopupViewControllerUnRequestJoinMeet(PZStatusItemPopupViewController*,
                                                                   const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    m_meets->unrequestJoin(board);
}

void PZAppDelegate::userNotificationCenterRequestJoinMeet(PZUserNotificationCenter*, const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    // A message without a key names no meet: the followed one stays.
    if (!sessionKey.isEmpty())
        m_meets->follow(sessionKey);
}

void PZAppDelegate::setupRingWindowWithSessinKey(const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    m_meets->ring(board);
}

// The roster must not be null: the log call reads it before m_meets is told.
void PZAppDelegate::onUserRosterEnter(const CSessionRosterPtr& roster)
{
    PZ_LOG("roster id = %@, userId = %@", roster->getRosterId(), roster->getUserId());
    m_meets->userEntered();
}

void PZAppDelegate::onUserRosterLeft(const CSessionRosterPtr& roster)
{
    PZ_LOG("roster id = %@, userId = %@", roster->getRosterId(), roster->getUserId());
    m_meets->userLeft();
}

void PZAppDelegate::onUserNotJoin()
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::onSessionEnded()
{
    PZ_LOG_ENTRY();
    m_meets->sessionEnded();
}

void PZAppDelegate::meetRingRequestWindowControllerAcceptMeetBoard(PZMeetRingRequestWindowController*,
                                                                   const CUserBoardPtr& board)
{
    PZ_LOG_ENTRY();
    // A null board is passed on as an empty session key instead of being dereferenced.
    m_meets->join(board ? board->getSessionKey() : QString());
}

void PZAppDelegate::meetRingRequestWindowControllerDeclineMeetBoard(PZMeetRingRequestWindowController* controller,
                                                                    const CUserBoardPtr&)
{
    PZ_LOG_ENTRY();
    m_meets->declined(controller);
}

void PZAppDelegate::startMeetWithEmail(const QString& email)
{
    PZ_LOG_ENTRY();
    // Without a signed-in client nothing happens. The null first argument stands where a search
    // result controller would be: this request need not come from one.
    if (PZWebClient* web = m_web->signedInClient())
        web->searchActions()->globalSearchResultViewControllerStartMeetWithEmail(nullptr, email);
}

void PZAppDelegate::joinMeetWithSessionKey(const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    m_meets->join(sessionKey);
}

void PZAppDelegate::openMeetModule()
{
    PZ_LOG_ENTRY();
    // The sign-in offer comes first; the second test stops whatever state other than signed in
    // gets past it, so client() is reached just by a signed-in user.
    if (offerSignInInstead(QStringLiteral("meet")) || userState() != RZUserStateSignedIn)
        return;
    if (PZWebClient* web = m_web->client())
        web->startMeet();
}

void PZAppDelegate::webContentManagerDidEnterMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    // Kept for the unread counts that arrive later: a count of 5 during a meet still asks for the
    // meet's image, because statusItemPopupViewControllerUnreadCount passes this flag on.
    m_inMeet = true;
    updateMenuLogoWithUnreadFeedCont(0, true);
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(true);
}

void PZAppDelegate::webContentManagerDidLeaveMeet(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    m_inMeet = false;
    // The image is worked out for 0 unread here; the popup's next count report replaces it.
    updateMenuLogoWithUnreadFeedCont(0, false);
    PZUserNotificationCenter::defaultUserNotificationCenter()->setSlient(false);
}
