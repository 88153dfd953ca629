/*
 * Calls arrive from two sides: the application uses the public requests, while three inherited
 * interfaces bring window reports, choices from search results and the answers to token requests.
 * They share one list of windows, one flag for a confirmed leave or end, and one queue of links
 * waiting for a token. The actions delegate and the search source maker should be set before the
 * first request, because a window receives them when it is made. The manager's own delegate is
 * read at each report and may change at any time.
 */
#pragma once
// Owns every web window: turns the application's requests into routes of the
// service's web client, chooses the window that takes each route, follows the
// meets the windows report and asks before a window in a meet is closed.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Modules/PZWebContentManagerDelegate.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "SDK/UserProfileModelDelegate.h"
#include "Search/PZGlobalSearchSourceMaker.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "WebClient/PZWebContentWindowControllerDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class PZWebContentWindowController;
class PZWebRoutes;
class NotificationCenter;
class UserProfileModel;

// QObject stands first among the bases because Qt's meta-object compiler requires it.
class PZWebContentManager : public QObject,
                            public PZWebContentWindowControllerDelegate,
                            public PZGlobalSearchResultViewControllerActionDelegate,
                            public UserProfileModelDelegate {
    Q_OBJECT
public:
    // The center the windows hear the network reports on; not owned.
    explicit PZWebContentManager(NotificationCenter* center, QObject* parent = nullptr);
    // Defined in the source file, where UserProfileModel is a complete type; the unique_ptr member
    // could not delete it here.
    ~PZWebContentManager() override;

    // Not owned; the owner clears them before it goes.
    void setDelegate(PZWebContentManagerDelegate* delegate) { m_delegate = delegate; }
    PZWebContentManagerDelegate* delegate() const { return m_delegate; }
    // Handed over in makeWindow, so windows already open keep the delegate they were given.
    void setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate) { m_actionsDelegate = delegate; }
    PZWebContentWindowControllerActionsDelegate* actionsDelegate() const { return m_actionsDelegate; }
    // For the windows made from now on; not owned.
    void setSearchSourceMaker(PZGlobalSearchSourceMaker* maker) { m_searchSourceMaker = maker; }

    // The signed-in user's id, asked when a meet link is opened outside.
    void setCurrentUserId(std::function<QString()> userId) { m_currentUserId = std::move(userId); }

    // The open web windows, first made first.
    const QList<PZWebContentWindowController*>& workWindowControllers() const { return m_workWindowControllers; }
    // True from the moment the user confirms the close question until a listed window reports that
    // its meet is over. Reports of entering a meet leave it alone.
    bool endOrLeaveByNative() const { return m_endOrLeaveByNative; }

    // Needs a window that is both active and visible; a hidden window does not count.
    bool isOpened() const;
    bool isBingInMeet() const;
    // True when some active window is outside a meet, visible or not. Otherwise the show methods
    // open the timeline.
    bool isFoundNormalWindow() const;
    unsigned activeWindowCount() const;
    // The result stays owned by the manager and may be null, so it should not be kept across calls
    // that close windows.
    PZWebContentWindowController* meetWindowControllerForSessionKey(const QString& sessionKey) const;

    // Leaves windows that are already visible where they are; showAndOrderFrontWindow also brings
    // those to the front.
    void showContentWindow();
    void showAndOrderFrontWindow();
    void closeAllWindow();
    // `minimized`, if given, on a later turn once the windows are off the screen or after a short wait.
    void minimizeAllWindow(std::function<void()> minimized = {});
    void deminiaturizeAllWindow();
    // Skips inactive windows, such as a meet window that is hidden and waiting to close.
    void reloadAllWindow();

    // Routes.
    void openBoard(const QString& boardId);
    void openTimeline();
    void openMeetModule();
    void startChatWithEmail(const QString& email);
    void openToDoWithBoardId(const QString& boardId, qint64 todoSequence);
    void openPageWithBoardId(const QString& boardId, qint64 pageSequence);
    void openFeedWithBoardId(const QString& boardId, qint64 feedSequence);
    void openTeamWithTeamId(const QString& teamId);
    void startMeetWithEmail(const QString& email);
    void startMeet();
    void joinMeet(const QString& sessionKey);
    // `window` is the one that shows the meet; the end route replaces its page. Null is allowed
    // and loads nothing.
    void endMeet(const QString& sessionKey, PZWebContentWindowController* window);
    void leaveMeet(const QString& sessionKey, PZWebContentWindowController* window);

    // Reuses the first normal window, or makes one with a toolbar when there is none.
    void redirectToUrl(const QString& url);
    void openTopicWithUrl(const QString& url);
    // Makes a new window without a toolbar at each call, even if the same url is already open.
    void startOrJoinMeetWithUrl(const QString& url);
    void startOrJoinMeetWithRequest(const QUrl& request, const QString& storage);

    // PZWebContentWindowControllerDelegate
    void webContentWindowControllerMeetStatusChangeSessionKey(PZWebContentWindowController* controller, unsigned status,
                                                              const QString& sessionKey) override;
    // False keeps the window open. For a window in a meet the answer is false even if the user
    // agrees, because the real close follows the page's own report.
    bool webContentWindowControllerShouldCloseWinodow(PZWebContentWindowController* controller) override;
    void webContentWindowControllerWillCloseWinodow(PZWebContentWindowController* controller) override;
    void webContentWindowControllerWillDidBecomeKey(PZWebContentWindowController* controller) override;
    // The reporting window is left untouched: request and storage go to a new meet window.
    void webContentWindowControllerOpenMeetWindowWithRequestWithSessionStorage(PZWebContentWindowController* controller,
                                                                               const QUrl& request,
                                                                               const QString& storage) override;
    // Opens nothing at once and makes no web window: the url goes to the system once a token has
    // come.
    void webContentWindowControllerStartOrJoinMeetWithUrl(PZWebContentWindowController* controller,
                                                          const QString& url) override;

    // PZGlobalSearchResultViewControllerActionDelegate
    void globalSearchResultViewControllerStartChatWithEmail(PZGlobalSearchResultViewController* controller, const QString& email) override;
    void globalSearchResultViewControllerOpenToDoWithBoardIdAndToDoSequence(PZGlobalSearchResultViewController* controller, const QString& boardId,
                                                                            qint64 sequence) override;
    void globalSearchResultViewControllerOpenPageWithBoardIdAndPageSequence(PZGlobalSearchResultViewController* controller, const QString& boardId,
                                                                            qint64 sequence) override;
    void globalSearchResultViewControllerOpenFeedWithBoardIdAndFeedSequence(PZGlobalSearchResultViewController* controller, const QString& boardId,
                                                                            qint64 sequence) override;
    void globalSearchResultViewControllerOpenTeamWithTeamId(PZGlobalSearchResultViewController* controller, const QString& teamId) override;
    void globalSearchResultViewControllerStartMeetWithEmail(PZGlobalSearchResultViewController* controller, const QString& email) override;

    // UserProfileModelDelegate
    void onFetchTokenSuccess(const QString& token) override;
    void onFetchTokenFailedWithCode(qint32 code, const QString& message) override;

    // How long a window stays after its meet is over.
    static constexpr int kCloseDelayMs = 3000;

private:
    // Not used here beyond being handed to each new window.
    NotificationCenter* m_center;
    // May be unset; the link then carries an empty user id.
    std::function<QString()> m_currentUserId;
    PZWebRoutes routes() const;
    PZWebContentWindowController* makeWindow(bool showToolbar);
    bool isNormal(const PZWebContentWindowController* window) const;
    void logRoute(const QString& url) const;

    PZDelegatePointer<PZWebContentManagerDelegate> m_delegate;
    PZDelegatePointer<PZWebContentWindowControllerActionsDelegate> m_actionsDelegate;
    PZDelegatePointer<PZGlobalSearchSourceMaker> m_searchSourceMaker;
    // Plain pointers that the manager owns: whatever takes a window off the list must also see to
    // its deletion. The order matters, since routes go to the first normal window and a session
    // lookup returns the last match.
    QList<PZWebContentWindowController*> m_workWindowControllers;
    std::unique_ptr<UserProfileModel> m_userProfileModle;
    // Filled when a meet link is to open outside, and emptied by either answer, success or
    // failure.
    QList<std::function<void(const QString&)>> m_tokenRequestBlocks;
    bool m_endOrLeaveByNative = false;
};
