#pragma once
// One window of the embedded web client: the page, an optional toolbar, the
// load spinner, the offline view, pop-ups over the window and the script
// bridge. Only the web content manager makes these.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Modules/PZWebContentWindowControllerActionsDelegate.h"
#include "Search/PZGlobalSearchResultBannerControllerDelegate.h"
#include "Search/PZGlobalSearchSourceMaker.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "WebClient/PZWebContentWindowControllerDelegate.h"
#include "WebClient/PZWebPopUpViewController.h"
#include "WebClient/PZWebPopUpViewControllerDelegate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <memory>
#include <optional>

class PZGlobalSearchResultBannerController;
class PZModalOverlayController;
class PZSearchField;
class PZSegmentedControl;
class PZSpinningIndicatorView;
class PZView;
class PZWebContentWindow;
class PZWebPage;
class PZWebPopUpViewController;
class PZWebScriptObject;
class QLabel;
class QToolBar;
class QWebChannel;
class QWebEngineNewWindowRequest;
class QWebEngineView;
class QWidget;

class NotificationCenter;
class PZWebContentWindowController : public QObject,
                                     public PZWebPopUpViewControllerDelegate,
                                     public PZGlobalSearchResultBannerControllerDelegate {
    Q_OBJECT
public:
    // The center it hears the network reports on; not owned.
    explicit PZWebContentWindowController(NotificationCenter* center);
    ~PZWebContentWindowController() override;

    // Not owned; the owner clears them before it goes.
    void setDelegate(PZWebContentWindowControllerDelegate* delegate) { m_delegate = delegate; }
    PZWebContentWindowControllerDelegate* delegate() const { return m_delegate; }
    void setActionsDelegate(PZWebContentWindowControllerActionsDelegate* delegate) { m_actionsDelegate = delegate; }
    PZWebContentWindowControllerActionsDelegate* actionsDelegate() const { return m_actionsDelegate; }
    void setSearchActionsDelegate(PZGlobalSearchResultViewControllerActionDelegate* delegate)
    {
        m_searchActionsDelegate = delegate;
    }
    PZGlobalSearchResultViewControllerActionDelegate* searchActionsDelegate() const { return m_searchActionsDelegate; }
    // Where the toolbar's search goes when this process holds no session (not owned).
    void setSearchSourceMaker(PZGlobalSearchSourceMaker* maker) { m_searchSourceMaker = maker; }

    // Meet state; written by the bridge, read and `isActive` cleared by the manager.
    bool isInMeet() const { return m_isInMeet; }
    bool isActive() const { return m_isActive; }
    void setIsActive(bool active) { m_isActive = active; }
    unsigned meetStatus() const { return m_meetStatus; }
    QString sessionKey() const { return m_sessionKey; }
    bool isMentionOpen() const { return m_isMentionOpen; }
    bool isFavoriteOpen() const { return m_isFavoriteOpen; }
    QString storage() const { return m_storage; }

    // Makes the window on first use, then shows it and brings it forward.
    void showWindow();
    void setShowToolbar(bool show);
    bool showToolbar() const { return m_showToolbar; }
    void loadPageWithUrl(const QString& url);
    void loadPageWithURLRequest(const QUrl& request, const QString& storage);
    void redirectToUrl(const QString& url);
    void reload();
    // Closes without asking anyone.
    void close();
    void closePage();

    // The window; null before the first showWindow().
    QWidget* window() const;
    bool isWindowVisible() const;
    void orderOut();
    void miniaturize();
    void deminiaturize();
    void makeKeyAndOrderFront();

    // The bridge (called by the page through the script object).
    void consoleLog(const QString& message, const QString& date, const QString& json);
    void consoleError(const QString& message, const QString& date, const QString& json);
    void consoleDebug(const QString& message, const QString& date, const QString& json);
    void consoleInfo(const QString& message, const QString& date, const QString& json);
    void jsException(const QString& message, const QString& url, int lineNumber);
    void jsPostMessage(const QVariant& message);
    void fireJsWindowVisibilityChangeEvent(bool visible);
    void fireJSAgentNativeActionEvent(const QString& action);
    void tellPageWindowVisibility(bool visible);

    // Window events (from the window).
    bool windowShouldClose();
    void windowWillClose();
    void windowDidBecomeKey();
    void windowDidResignKey();

    // Toolbar.
    void actionsSegmentedControlClicked(int segment);
    void refreshSegmentedControlClicked(int segment);
    void mentionSegmentedControlClicked(int segment);

    // Network notifications.
    void onNetworkDisconnected();
    void onNetworkConnected();

    // Search.
    void startNewSearchQuery();
    void globalSearchResultBannerControllerDidStartedSearch(PZGlobalSearchResultBannerController*) override;
    void globalSearchResultBannerControllerDidFinishedSearch(PZGlobalSearchResultBannerController*) override;
    // Made the first time the search field is edited.
    PZGlobalSearchResultBannerController* globalSearchResultBannerController() const { return m_searchBanner.get(); }

    void webPopUpViewControllerWillClose(PZWebPopUpViewController* controller) override;

    // Parts of the window, for the ones that drive it.
    QWebEngineView* webView() const { return m_webView; }
    PZWebPage* page() const { return m_page; }
    QWidget* networkWarnningView() const { return m_networkWarnningView; }
    PZSpinningIndicatorView* loadProgressIndicator() const { return m_loadProgressIndicator; }
    PZSegmentedControl* actionsSegmentedControl() const { return m_actionsSegmentedControl; }
    PZSegmentedControl* mentionSegmentedControl() const { return m_mentionSegmentedControl; }
    PZSearchField* globalSearchbar() const { return m_globalSearchbar; }
    QLabel* toolbarTitleField() const { return m_toolbarTitleField; }
    QToolBar* toolbar() const { return m_toolbar; }
    PZWebPopUpViewController* popupViewController() const { return m_popupViewController; }
    QTimer* queryStartTimer() const { return m_queryStartTimer.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Every finished load of the main frame, with its outcome.
    void pageLoadFinished(bool ok);

private:
    NotificationCenter* m_center;
    void windowDidLoad();
    void buildToolbar();
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onTitleChanged();
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    void openMeetLink(const QUrl& url);
    void showPopUp(QWebEngineNewWindowRequest& request);
    void writeStorage();
    void runScript(const QString& script);
    void onSearchTextChanged();
    void onSearchEditingFinished();

    PZDelegatePointer<PZWebContentWindowControllerDelegate> m_delegate;
    PZDelegatePointer<PZWebContentWindowControllerActionsDelegate> m_actionsDelegate;
    PZDelegatePointer<PZGlobalSearchResultViewControllerActionDelegate> m_searchActionsDelegate;
    PZDelegatePointer<PZGlobalSearchSourceMaker> m_searchSourceMaker;
    std::unique_ptr<PZGlobalSearchResultBannerController> m_searchBanner;

    bool m_isInMeet = false;
    bool m_isActive = true;
    unsigned m_meetStatus = 0;
    QString m_sessionKey;
    bool m_showToolbar = false;
    QString m_storage;
    bool m_isMentionOpen = false;
    bool m_isFavoriteOpen = false;
    bool m_closed = false;
    bool m_pageLoaded = false;
    bool m_offline = false;
    bool m_lastLoadFailed = false;

    PZWebContentWindow* m_window = nullptr;
    PZView* m_contentView = nullptr;
    QWidget* m_networkWarnningView = nullptr;
    QLabel* m_networkWarnningTextField = nullptr;
    QLabel* m_networkWarnningSubTextField = nullptr;
    QWebEngineView* m_webView = nullptr;
    PZWebPage* m_page = nullptr;
    PZSpinningIndicatorView* m_loadProgressIndicator = nullptr;
    QToolBar* m_toolbar = nullptr;
    PZSegmentedControl* m_actionsSegmentedControl = nullptr;
    PZSegmentedControl* m_refreshSegmentedControl = nullptr;
    PZSegmentedControl* m_mentionSegmentedControl = nullptr;
    PZSearchField* m_globalSearchbar = nullptr;
    QLabel* m_toolbarTitleField = nullptr;

    QWebChannel* m_channel = nullptr;
    PZWebScriptObject* m_scriptObject = nullptr;
    std::unique_ptr<PZModalOverlayController> m_modalOverlayController;
    QPointer<PZWebPopUpViewController> m_popupViewController;
    std::unique_ptr<QTimer> m_queryStartTimer;
    // The key state the page was last told; the timer holds back a loss.
    std::unique_ptr<QTimer> m_visibilityTimer;
    std::optional<bool> m_toldVisible;
};
