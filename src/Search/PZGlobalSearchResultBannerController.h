#pragma once
// The search results of a web window, hung 2 points under its search field
// as wide as the field. It follows the window; while the window is dragged a
// new height waits until the drag ends. It never takes the keyboard.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Search/PZGlobalSearchResultBannerControllerDelegate.h"
#include "Search/PZGlobalSearchResultBannerWindow.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchResultViewControllerActionDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"
#include "Search/PZGlobalSearchSourceMaker.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

class PZGlobalSearchResultBannerController : public QObject, public PZGlobalSearchResultViewControllerUIDelegate {
    Q_OBJECT
public:
    // Neither is owned; their owners clear them before they go.
    PZGlobalSearchResultBannerController(PZGlobalSearchResultBannerControllerDelegate* delegate,
                                         PZGlobalSearchResultViewControllerActionDelegate* actionDelegate,
                                         QObject* parent = nullptr);
    ~PZGlobalSearchResultBannerController() override;

    void setDelegate(PZGlobalSearchResultBannerControllerDelegate* delegate) { m_delegate = delegate; }
    // Makes the results' search source (none: the SDK's); not owned.
    void setSourceMaker(PZGlobalSearchSourceMaker* maker);
    void presentBannerForSearchField(QWidget* field);
    void searchContentForKey(const QString& key);
    void dismissBanner();
    bool isBannerVisible() const;

    PZGlobalSearchResultBannerWindow* window() const { return m_window; }
    PZGlobalSearchResultViewController* resultTableViewController() const { return m_resultTableViewController; }
    bool isTrackingParentWindow() const { return m_parentWindowTracking; }

    // PZGlobalSearchResultViewControllerUIDelegate
    void globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*, double height) override;
    void globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*) override;
    void globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*) override;
    void globalSearchResultViewControllerDidStopSearch(PZGlobalSearchResultViewController*) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resizeWindowForContentHeight(int height);
    void endParentTracking();
    std::unique_ptr<PZGlobalSearchSource> makeSource();
    QRect fieldRect() const;

    PZDelegatePointer<PZGlobalSearchResultBannerControllerDelegate> m_delegate;
    PZDelegatePointer<PZGlobalSearchResultViewControllerActionDelegate> m_actionDelegate;
    PZDelegatePointer<PZGlobalSearchSourceMaker> m_sourceMaker;
    QPointer<QWidget> m_searchField;
    QPointer<QWidget> m_parentWindow;
    QPointer<PZGlobalSearchResultBannerWindow> m_window;
    QPointer<PZGlobalSearchResultViewController> m_resultTableViewController;
    std::optional<int> m_pendingHeight;
    int m_height = 0;
    bool m_parentWindowTracking = false;
    // X11 tells no start or end of a window drag: moves that stop for a while end it.
    QTimer m_dragEnd;
};
