// The web windows: their reports and the routes into the web client.
#include "App/PZAppDelegate.h"

#include "App/PZAppCapture.h"
#include "App/PZAppMeets.h"
#include "App/PZAppWebWindows.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Modules/PZWebClientLoader.h"
#include "Modules/PZWebClientLostWindows.h"
#include "Platform/LocalizedString.h"
#include "Popup/HUStatusItemPopup.h"
#include "SDK/SdkConstants.h"

// Carries requests into the web client and answers the reports of its windows. Access to the
// client goes through m_web, while the upload windows belong to m_capture and the ring to m_meets.
// The chat, to-do, page, feed and team routes ask m_web for the signed-in search actions and do
// nothing when it returns none. Reopening lost windows and clipping a rectangle finish in
// callbacks that may run later, so these hold the delegate through a QPointer and test it before
// use.
void PZAppDelegate::frontTheWindows()
{
    // The web window's own activation stands for the application's.
    if (PZWebClient* web = m_web->client())
        web->showAndOrderFrontWindow();
    m_capture->showUploadWindowsToFront();
    m_meets->orderRingFront();
}

// The routes: each logs, then acts only while signed in.

bool PZAppDelegate::openTimeline()
{
    PZ_LOG_ENTRY();
    return m_web->openTimeline();
}

// The result of m_web is passed on as it is, so callers can tell whether the board was taken.
bool PZAppDelegate::openTopicWithBoardId(const QString& boardId)
{
    PZ_LOG_ENTRY();
    return m_web->openBoard(boardId);
}

// The sender is nullptr because the request does not come from a results controller. The routes
// below do the same.
void PZAppDelegate::startChatWithEmail(const QString& email)
{
    PZ_LOG_ENTRY();
    if (auto* actions = m_web->signedInSearchActions())
        actions->globalSearchResultViewControllerStartChatWithEmail(nullptr, email);
}

void PZAppDelegate::openToDoWithBoardIdAndToDoSequence(const QString& boardId, qint64 sequence)
{
    PZ_LOG_ENTRY();
    if (auto* actions = m_web->signedInSearchActions())
        actions->globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(nullptr, boardId, sequence);
}

void PZAppDelegate::openPageWithBoardIdAndPageSequence(const QString& boardId, qint64 sequence)
{
    PZ_LOG_ENTRY();
    if (auto* actions = m_web->signedInSearchActions())
        actions->globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(nullptr, boardId, sequence);
}

void PZAppDelegate::openFeedWithBoardIdAndFeedSequence(const QString& boardId, qint64 sequence)
{
    PZ_LOG_ENTRY();
    if (auto* actions = m_web->signedInSearchActions())
        actions->globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(nullptr, boardId, sequence);
}

void PZAppDelegate::openTeamWithTeamId(const QString& teamId)
{
    PZ_LOG_ENTRY();
    if (auto* actions = m_web->signedInSearchActions())
        actions->globalSearchResultViewControllerOpenTeamWithTeamId(nullptr, teamId);
}

bool PZAppDelegate::applicationShouldHandleReopen(bool)
{
    PZ_LOG_ENTRY();
    if (userState() == RZUserStateSignedIn) {
        if (PZWebClient* web = m_web->client())
            web->showContentWindow();
        m_capture->showUploadWindowsToFront();
        m_meets->orderRingFront();
    }
    return true;
}

// orderRingFront() does nothing when no ring is there, so no test is needed here.
void PZAppDelegate::applicationDidBecomeActive()
{
    m_meets->orderRingFront();
}

void PZAppDelegate::webContentWinodwBecomeKey()
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
}

void PZAppDelegate::webContentManagerDidDidBecomeKey(PZWebContentManager*)
{
    PZ_LOG_ENTRY();
    if (m_statusItemPopup)
        m_statusItemPopup->hidePopover();
}

// Tells the user which windows and downloads were lost and offers to open the windows again. The
// downloads appear in the details only; the answer does not restart them.
void PZAppDelegate::webContentManagerDidLoseWindows(PZWebContentManager*, const QList<PZWebClient::Window>& windows,
                                                    const QStringList& downloads)
{
    PZ_LOG_ENTRY();
    // Worked out now and copied into the callback, because the windows list is a reference that
    // may be gone when the user answers.
    const PZWebClientLostWindows::Reopen reopen = PZWebClientLostWindows::reopen(windows);
    QPointer<PZAppDelegate> self(this);
    PZAlertBlocks::showSheetModalForWindow(
        nullptr, PZWebClientLostWindows::message(), PZWebClientLostWindows::details(windows, downloads), PZAlertBlocks::Warning,
        {localizedString(QStringLiteral("Open Again")), localizedString(QStringLiteral("Close"))},
        [self, reopen](intptr_t code) {
            if (!self || code != PZAlertBlocks::kFirstButtonReturn)
                return;
            // Asked at the time of the answer and not when the alert appears: the user may have
            // signed out while it was open.
            PZWebClient* web = self->m_web->signedInClient();
            if (!web)
                return;
            // With the timeline flag set and two board ids, this makes one openTimeline() call and
            // then two openBoard() calls, in the order of the list.
            if (reopen.timeline)
                web->openTimeline();
            for (const QString& boardId : reopen.boardIds)
                web->openBoard(boardId);
        });
}

void PZAppDelegate::webContentWindowControllerClipFullScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    if (PZWebClient* web = m_web->loaded())
        web->minimizeAllWindow();
    clipFullScreen();
}

void PZAppDelegate::webContentWindowControllerClipRectangleScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    // The web windows come back when the clip ends or is cancelled. The shades
    // copy the screen as they show: not before the web windows have left it.
    PZWebClient* web = m_web->loaded();
    // Without a loaded client there is nothing to minimize and no callback to wait for, so the
    // clip starts at once.
    if (!web) {
        clipRectangleScreen();
        return;
    }
    QPointer<PZAppDelegate> self(this);
    // The clip starts from the callback and not after this call, since the call can return before
    // the windows are gone.
    web->minimizeAllWindow([self] {
        if (self)
            self->clipRectangleScreen();
    });
}

void PZAppDelegate::webContentWindowControllerRecordScreen(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    // The web windows come back when the recording ends or is cancelled.
    if (PZWebClient* web = m_web->loaded())
        web->minimizeAllWindow();
    recordScreen();
}

void PZAppDelegate::webContentWindowControllerUploadFile(PZWebContentWindowController*)
{
    PZ_LOG_ENTRY();
    uploadFile();
}

void PZAppDelegate::onFetchTokenSuccess(const QString& token)
{
    PZ_LOG_ENTRY();
    Q_UNUSED(token);
}

void PZAppDelegate::onFetchTokenFailedWithCode(qint32 code, const QString& message)
{
    PZ_LOG("code =%d, message=%@", code, message);
}
