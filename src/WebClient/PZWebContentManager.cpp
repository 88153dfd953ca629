/*
 * Keeps the list of web windows and steers them from creation to deletion. A request becomes a
 * route, is logged, and goes to the first active window outside a meet, or to a new window if
 * there is none; starting a meet makes a window of its own, without a toolbar. Windows report back
 * when a meet changes status, when they want to close and when they do. A flag set on the user's
 * confirmation ties the close question to the status report that follows it. Meet links for
 * outside wait in a queue until a token arrives.
 */
#include "WebClient/PZWebContentManager.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Platform/Bundle.h"
#include "Platform/LocalizedString.h"
#include "Platform/StringFormat.h"
#include "Platform/Workspace.h"
#include "SDK/UserProfileModel.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebRoutes.h"
#include "WebClient/PZWindowsOffScreen.h"

#include <QPointer>
#include <QTimer>

namespace {
// A desktop without a window manager never minimises: a picture of the screen waits no longer.
constexpr int kMinimizedWaitMs = 1000;
}  // namespace

// Passes itself to the profile model, whose answers arrive in onFetchTokenSuccess and
// onFetchTokenFailedWithCode.
PZWebContentManager::PZWebContentManager(NotificationCenter* center, QObject* parent)
    : QObject(parent)
    , m_center(center)
    , m_userProfileModle(std::make_unique<UserProfileModel>(this))
{
}

PZWebContentManager::~PZWebContentManager()
{
    // The model was given this manager to report to, so it goes first, while the members its
    // answers use still exist.
    m_userProfileModle->cleanup();
    m_userProfileModle.reset();
    // The member list is emptied before the first delete, and each window loses its delegate, so a
    // window that is going away cannot call back into a manager that is being destroyed.
    const QList<PZWebContentWindowController*> windows = m_workWindowControllers;
    m_workWindowControllers.clear();
    for (PZWebContentWindowController* window : windows) {
        window->setDelegate(nullptr);
        delete window;
    }
}

PZWebRoutes PZWebContentManager::routes() const
{
    // Built anew for each request, so the base address is the one in force at that moment.
    return PZWebRoutes(Bundle::serviceBaseURL());
}

void PZWebContentManager::logRoute(const QString& url) const
{
    PZ_LOG("call web API: %@", PZWebRoutes::logForm(url));
}

bool PZWebContentManager::isNormal(const PZWebContentWindowController* window) const
{
    // Such a window may take an ordinary route. A meet window may not, because the route would
    // replace the page that runs the meet.
    return window->isActive() && !window->isInMeet();
}

// Queries.

bool PZWebContentManager::isOpened() const
{
    for (const PZWebContentWindowController* w : m_workWindowControllers)
        if (w->isActive() && w->isWindowVisible())
            return true;
    return false;
}

bool PZWebContentManager::isBingInMeet() const
{
    for (const PZWebContentWindowController* w : m_workWindowControllers)
        if (w->isInMeet() && w->isActive())
            return true;
    return false;
}

bool PZWebContentManager::isFoundNormalWindow() const
{
    for (const PZWebContentWindowController* w : m_workWindowControllers)
        if (isNormal(w))
            return true;
    return false;
}

unsigned PZWebContentManager::activeWindowCount() const
{
    unsigned count = 0;
    for (const PZWebContentWindowController* w : m_workWindowControllers)
        if (w->isActive())
            ++count;
    return count;
}

// The loop does not stop at the first match: if several windows hold the session, the one made
// last is returned. Null when there is none.
PZWebContentWindowController* PZWebContentManager::meetWindowControllerForSessionKey(const QString& sessionKey) const
{
    PZWebContentWindowController* found = nullptr;
    for (PZWebContentWindowController* w : m_workWindowControllers)
        if (w->isActive() && w->isInMeet() && w->sessionKey() == sessionKey)
            found = w;
    return found;
}

// Window operations.

void PZWebContentManager::showContentWindow()
{
    // Meet windows do not count here: with only a meet open, the timeline gets a new window and
    // the meet window is left as it is.
    if (!isFoundNormalWindow()) {
        openTimeline();
        return;
    }
    // Once a normal window exists, hidden meet windows are shown as well, as long as they are
    // active.
    for (PZWebContentWindowController* w : m_workWindowControllers)
        if (w->isActive() && !w->isWindowVisible())
            w->showWindow();
}

void PZWebContentManager::showAndOrderFrontWindow()
{
    if (!isFoundNormalWindow()) {
        openTimeline();
        return;
    }
    for (PZWebContentWindowController* w : m_workWindowControllers) {
        if (!w->isActive())
            continue;
        if (w->isWindowVisible())
            w->makeKeyAndOrderFront();
        else
            w->showWindow();
    }
}

void PZWebContentManager::closeAllWindow()
{
    // A close can come back through webContentWindowControllerWillCloseWinodow, which takes the
    // window off the member list, so the loop runs over a copy.
    const QList<PZWebContentWindowController*> windows = m_workWindowControllers;
    for (PZWebContentWindowController* w : windows)
        w->close();
    // What is still listed has not been handed to deleteLater by a close report, so it is done
    // here.
    for (PZWebContentWindowController* w : std::as_const(m_workWindowControllers))
        w->deleteLater();
    m_workWindowControllers.clear();
}

void PZWebContentManager::minimizeAllWindow(std::function<void()> minimized)
{
    QList<QWidget*> windows;
    for (PZWebContentWindowController* w : m_workWindowControllers) {
        // Inactive windows are minimised too, and they are among those the callback waits for.
        w->miniaturize();
        windows << w->window();
    }
    if (minimized)
        PZWindowsOffScreen::watch(windows, kMinimizedWaitMs, this, std::move(minimized));
}

void PZWebContentManager::deminiaturizeAllWindow()
{
    for (PZWebContentWindowController* w : m_workWindowControllers)
        w->deminiaturize();
}

void PZWebContentManager::reloadAllWindow()
{
    for (PZWebContentWindowController* w : m_workWindowControllers)
        if (w->isActive())
            w->reload();
}

// The window has no parent and is not yet in m_workWindowControllers. The caller must append it,
// or no loop here reaches it and the destructor does not delete it.
PZWebContentWindowController* PZWebContentManager::makeWindow(bool showToolbar)
{
    auto* window = new PZWebContentWindowController(m_center);
    // The delegates are set before the window is shown, so that reports caused by showing it
    // already arrive here.
    window->setDelegate(this);
    window->setActionsDelegate(m_actionsDelegate);
    window->setSearchActionsDelegate(this);
    window->setSearchSourceMaker(m_searchSourceMaker);
    window->showWindow();
    window->setShowToolbar(showToolbar);
    return window;
}

// Routes.

void PZWebContentManager::redirectToUrl(const QString& url)
{
    PZ_LOG_ENTRY();
    // Only the first normal window in the list takes the url; the others keep their pages.
    for (PZWebContentWindowController* w : m_workWindowControllers) {
        if (!isNormal(w))
            continue;
        if (!w->isWindowVisible())
            w->showWindow();
        // An open window is redirected from the page it has, while a window just made gets a full
        // load below.
        w->redirectToUrl(url);
        return;
    }
    PZWebContentWindowController* window = makeWindow(true);
    window->loadPageWithUrl(url);
    m_workWindowControllers.append(window);
}

void PZWebContentManager::openTopicWithUrl(const QString& url)
{
    for (PZWebContentWindowController* w : m_workWindowControllers) {
        if (!isNormal(w))
            continue;
        // Unlike redirectToUrl, this calls showWindow even for a visible window and loads the page
        // afresh instead of redirecting.
        w->showWindow();
        w->loadPageWithUrl(url);
        return;
    }
    PZWebContentWindowController* window = makeWindow(true);
    window->loadPageWithUrl(url);
    m_workWindowControllers.append(window);
}

void PZWebContentManager::startOrJoinMeetWithUrl(const QString& url)
{
    // No open window is looked for: each call makes another one. joinMeet checks for a running
    // session before it comes here.
    PZWebContentWindowController* window = makeWindow(false);
    window->loadPageWithUrl(url);
    m_workWindowControllers.append(window);
}

void PZWebContentManager::startOrJoinMeetWithRequest(const QUrl& request, const QString& storage)
{
    PZWebContentWindowController* window = makeWindow(false);
    window->loadPageWithURLRequest(request, storage);
    m_workWindowControllers.append(window);
}

void PZWebContentManager::openBoard(const QString& boardId)
{
    // The ordinary routes below follow the same three steps: build, log, then redirectToUrl, which
    // picks the window.
    const QString url = routes().openBoard(boardId);
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::openTimeline()
{
    const QString url = routes().openTimeline();
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::openMeetModule()
{
    const QString url = routes().openMeetModule();
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::startChatWithEmail(const QString& email)
{
    const QString url = routes().startChatWithEmail(email);
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::openToDoWithBoardId(const QString& boardId, qint64 todoSequence)
{
    const QString url = routes().openToDoWithBoardId(boardId, todoSequence);
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::openPageWithBoardId(const QString& boardId, qint64 pageSequence)
{
    const QString url = routes().openPageWithBoardId(boardId, pageSequence);
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::openFeedWithBoardId(const QString& boardId, qint64 feedSequence)
{
    const QString url = routes().openFeedWithBoardId(boardId, feedSequence);
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::openTeamWithTeamId(const QString& teamId)
{
    const QString url = routes().openTeamWithTeamId(teamId);
    logRoute(url);
    redirectToUrl(url);
}

void PZWebContentManager::startMeetWithEmail(const QString& email)
{
    const QString url = routes().startMeetWithEmail(email);
    logRoute(url);
    // Meet routes avoid redirectToUrl, so the page in the normal window stays open beside the
    // meet.
    startOrJoinMeetWithUrl(url);
}

void PZWebContentManager::startMeet()
{
    const QString url = routes().startMeet();
    logRoute(url);
    startOrJoinMeetWithUrl(url);
}

void PZWebContentManager::joinMeet(const QString& sessionKey)
{
    const QString url = routes().joinMeet(sessionKey);
    logRoute(url);
    // A session that already has a window is only brought up again. Its url is logged but not
    // loaded, since loading would restart the page in the middle of the meet.
    if (PZWebContentWindowController* window = meetWindowControllerForSessionKey(sessionKey)) {
        window->showWindow();
        return;
    }
    startOrJoinMeetWithUrl(url);
}

void PZWebContentManager::endMeet(const QString& sessionKey, PZWebContentWindowController* window)
{
    const QString url = routes().endMeet(sessionKey);
    logRoute(url);
    // The route is loaded into the meet's own window, and the clean-up waits for the status
    // report. Without a window the call only logs.
    if (window)
        window->loadPageWithUrl(url);
}

void PZWebContentManager::leaveMeet(const QString& sessionKey, PZWebContentWindowController* window)
{
    const QString url = routes().leaveMeet(sessionKey);
    logRoute(url);
    if (window)
        window->loadPageWithUrl(url);
}

// Window reports.

void PZWebContentManager::webContentWindowControllerMeetStatusChangeSessionKey(PZWebContentWindowController* window,
                                                                               unsigned status, const QString&)
{
    // Statuses 0 and 1 count as being in the meet, and anything higher as its end. The close
    // question also tells 0 apart: that user ends the meet, others leave it.
    if (status <= 1) {
        if (m_delegate)
            m_delegate->webContentManagerDidEnterMeet(this);
        return;
    }
    // A report from a window already off the list changes nothing: the flag stays as it is and no
    // leave notice goes out.
    if (!m_workWindowControllers.contains(window))
        return;
    if (window->isActive() && m_endOrLeaveByNative) {
        // The user ended or left from the only window: it stays and shows the timeline.
        openTimeline();
    } else {
        window->orderOut();
        if (status == 4)
            PZAlertBlocks::showModleMessage(localizedString(QStringLiteral("Meet Ended!")),
                                            localizedString(QStringLiteral("Meet End")));
        // The window may be deleted during the delay, for instance by closeAllWindow. The guarded
        // pointer is null then and the timer does nothing.
        QPointer<PZWebContentWindowController> pending(window);
        QTimer::singleShot(kCloseDelayMs, this, [pending] {
            if (pending)
                pending->close();
        });
    }
    // Cleared on either branch, so one confirmation counts for one finished meet only.
    m_endOrLeaveByNative = false;
    // The notice waits for the last meet: if two active windows are in meets and one ends, nothing
    // is sent yet.
    if (!isBingInMeet() && m_delegate)
        m_delegate->webContentManagerDidLeaveMeet(this);
}

bool PZWebContentManager::webContentWindowControllerShouldCloseWinodow(PZWebContentWindowController* window)
{
    // Without a session key there is no leave or end route to build, so the window may close at
    // once.
    if (!window->isInMeet() || window->sessionKey().isEmpty())
        return true;
    const bool joined = window->meetStatus() != 0;
    const QString message = joined ? localizedString(QStringLiteral("Do you want leave your Meet?"))
                                   : localizedString(QStringLiteral("Do you want end your Meet?"));
    const QStringList buttons = {joined ? localizedString(QStringLiteral("Leave")) : localizedString(QStringLiteral("End")),
                                 localizedString(QStringLiteral("Cancel"))};
    // The answer may come after the window is gone, so the callback holds a guarded pointer and
    // tests it before use.
    QPointer<PZWebContentWindowController> target(window);
    PZAlertBlocks::showModalMessage(message, QString(), PZAlertBlocks::Warning, buttons, [this, target, joined](intptr_t code) {
        if (code != PZAlertBlocks::kFirstButtonReturn || !target)
            return;
        if (joined)
            leaveMeet(target->sessionKey(), target);
        else
            endMeet(target->sessionKey(), target);
        // The count includes this window. With a timeline window beside the meet it is 2: the meet
        // window is hidden and made inactive, so the status report takes the branch that closes it
        // after the delay. With the meet alone it is 1: the window stays active and the report
        // opens the timeline.
        if (activeWindowCount() >= 2) {
            target->orderOut();
            target->setIsActive(false);
        }
        m_endOrLeaveByNative = true;
    });
    // The window goes only when its page reports the leave or the end.
    return false;
}

void PZWebContentManager::webContentWindowControllerWillCloseWinodow(PZWebContentWindowController* window)
{
    // The removal is also the test: a second report, or one after closeAllWindow has cleared the
    // list, finds nothing and does no second clean-up.
    if (m_workWindowControllers.removeOne(window)) {
        window->setDelegate(nullptr);
        // The report comes from the window itself, so it must not be deleted before its own call
        // has returned.
        window->deleteLater();
    }
}

void PZWebContentManager::webContentWindowControllerWillDidBecomeKey(PZWebContentWindowController*)
{
    if (m_delegate)
        m_delegate->webContentManagerDidDidBecomeKey(this);
}

void PZWebContentManager::webContentWindowControllerOpenMeetWindowWithRequestWithSessionStorage(
    PZWebContentWindowController*, const QUrl& request, const QString& storage)
{
    startOrJoinMeetWithRequest(request, storage);
}

void PZWebContentManager::webContentWindowControllerStartOrJoinMeetWithUrl(PZWebContentWindowController*,
                                                                           const QString& url)
{
    m_userProfileModle->getUserToken(false);
    // The link waits here for the token, and the user id is read only when the token comes. The
    // parts are joined with '&', so the url must already hold a query: X?a=1 with user u and token
    // t gives X?a=1&c_user=u&token=t.
    m_tokenRequestBlocks.append([this, url](const QString& token) {
        const QString userId = m_currentUserId ? m_currentUserId() : QString();
        Workspace::openURL(QUrl(StringFormat::fill(QStringLiteral("%@&c_user=%@&token=%@"), url, userId, token)));
    });
}

void PZWebContentManager::onFetchTokenSuccess(const QString& token)
{
    // One token serves all waiting links. The list is copied and emptied first, so a request made
    // while the blocks run joins a new list instead of changing the one in use.
    const auto blocks = m_tokenRequestBlocks;
    m_tokenRequestBlocks.clear();
    for (const auto& block : blocks)
        block(token);
}

void PZWebContentManager::onFetchTokenFailedWithCode(qint32 code, const QString& message)
{
    PZ_LOG("code=%d, message=%@", code, message);
    // The waiting links are dropped unopened; if kept, they would open unasked at the next token.
    m_tokenRequestBlocks.clear();
}

// Search results.

void PZWebContentManager::globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController*, const QString& email)
{
    // The reporting controller is ignored in these handlers: a search result takes the same path
    // as a request from the application, so its page may open in another window than the one
    // searched in.
    startChatWithEmail(email);
}

void PZWebContentManager::globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController*,
                                                                                             const QString& boardId,
                                                                                             qint64 sequence)
{
    openToDoWithBoardId(boardId, sequence);
}

void PZWebContentManager::globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController*,
                                                                                             const QString& boardId,
                                                                                             qint64 sequence)
{
    openPageWithBoardId(boardId, sequence);
}

void PZWebContentManager::globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController*,
                                                                                             const QString& boardId,
                                                                                             qint64 sequence)
{
    openFeedWithBoardId(boardId, sequence);
}

void PZWebContentManager::globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController*, const QString& teamId)
{
    openTeamWithTeamId(teamId);
}

void PZWebContentManager::globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController*, const QString& email)
{
    // The one search result that opens a window of its own instead of reusing the normal one.
    startMeetWithEmail(email);
}
