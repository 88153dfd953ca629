// The popup's reports: its attach bar, options menu, logo, search results and timeline rows.
#include "App/PZAppDelegate.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Popup/HUStatusItemPopup.h"
#include "Popup/PZStatusItemPopupViewController.h"
#include "SDK/SdkConstants.h"

// Answers the popup's reports with the routines the menu and the hot keys use, so sign-in checks
// and questions are the same from each place. Most handlers hide the popover first and then act;
// those for joining a meet, opening the meet module and opening the timeline leave it alone. The
// popup may not exist, so hiding it is guarded each time. timelineModel gives the notification
// handlers their way to the popup's data.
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
    // Hidden before the clip starts, so the popover does not cover the screen the user wants to
    // clip.
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    clipRectangleScreen();
}

void PZAppDelegate::statusItemPopupViewControllerRecordScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    // As with the clip, the popover has to go before the recorder comes up, or it could end up in
    // the recording.
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    recordScreen();
}

void PZAppDelegate::statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // The popover goes in any state, but the windows are brought to the front for a signed-in user
    // alone.
    if (userState() != RZUserStateSignedIn)
        return;
    frontTheWindows();
}

void PZAppDelegate::statusItemPopupTopViewControllerOpenTimeline(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    openTimeline();
}

void PZAppDelegate::statusItemPopupTopViewControllerOpenPreference(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // Takes the menu's route, so a preferences window that is already open is shown again and no
    // second one is made.
    preferencesMenuClick();
}

void PZAppDelegate::statusItemPopupTopViewControllerAbout(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // Shares the menu's handler, which closes an earlier about window first.
    aboutMenuClick();
}

void PZAppDelegate::statusItemPopupTopViewControllerLogout(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // The popover is gone before the question comes up. Nothing is logged out yet: that waits for
    // the answer in logoutQuestion.
    logoutQuestion();
}

void PZAppDelegate::statusItemPopupTopViewControllerClose(PZStatusItemPopupTopViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // This report quits the program and does not just close the popup. If the user cancels the
    // question about a running transfer, the program stays, with the popover hidden.
    terminate();
}

// A chosen search result: the popover goes, then the route of the same name.

void PZAppDelegate::globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*,
                                                                       const QString& email)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    startMeetWithEmail(email);
}

void PZAppDelegate::globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*,
                                                                       const QString& email)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    startChatWithEmail(email);
}

void PZAppDelegate::globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // A to-do is identified by the board id and the sequence together, so both are handed on
    // unchanged; the page and feed handlers below do the same.
    openToDoWithBoardIdAndToDoSequence(boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openPageWithBoardIdAndPageSequence(boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                                       const QString& boardId, qint64 sequence)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openFeedWithBoardIdAndFeedSequence(boardId, sequence);
}

void PZAppDelegate::globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*,
                                                                       const QString& teamId)
{
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    openTeamWithTeamId(teamId);
}

// Returns what openTopicWithBoardId returns, so the popup learns the outcome. The popover is
// hidden before that is known and stays hidden on false too.
bool PZAppDelegate::statusItemPopupViewControllerOpenBoardId(PZStatusItemPopupViewController*, const QString& boardId)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // The web window the route opens is activated with it.
    return openTopicWithBoardId(boardId);
}

void PZAppDelegate::statusItemPopupViewControllerJoinMeetWithSessionKey(PZStatusItemPopupViewController*,
                                                                        const QString& sessionKey)
{
    PZ_LOG_ENTRY();
    // The same route as joining from a notification: both end in the join of m_meets with the
    // session key.
    joinMeetWithSessionKey(sessionKey);
}

void PZAppDelegate::statusItemPopupViewControllerStartMeetWithBoardId(PZStatusItemPopupViewController*, const QString&)
{
    PZ_LOG_ENTRY();
}

void PZAppDelegate::statusItemPopupViewControllerOpenModel(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    // No sign-in test is needed here, as openMeetModule makes its own.
    openMeetModule();
}

void PZAppDelegate::statusItemPopupViewControllerOpenTimeline(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    openTimeline();
}

void PZAppDelegate::statusItemPopupViewControllerClipFullScreen(PZStatusItemPopupViewController*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
    // clipFullScreen opens the meet module, so this differs from the handler that opens the module
    // directly just by hiding the popover first.
    clipFullScreen();
}

// Null until setUpPopupViewController has run, so callers must test the result. The model is
// reached through the popup controller; ask for it at each use instead of keeping the pointer.
PZTimelineModel* PZAppDelegate::timelineModel() const
{
    return m_popupViewController ? m_popupViewController->timelineModel() : nullptr;
}
