#pragma once
// The popover's content: a toolbar (logo, options menu, search field) over
// either the timeline or the search results. Typing starts a query after a
// quiet period and remembers it among the recent searches.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Popup/PZStatusItemPopupTopViewControllerDelegate.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"

#include <QAction>
#include <QMenu>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class NotificationCenter;
class PZCursorButton;
class PZGlobalSearchResultViewController;
class PZGlobalSearchResultViewControllerActionDelegate;
class PZGridView;
class PZSearchField;
class PZStatusItemPopupViewController;
class PZStatusItemPopupViewControllerDelegate;
class PZTimelineModel;
class UserDefaults;

class PZStatusItemPopupTopViewController : public QWidget, public PZGlobalSearchResultViewControllerUIDelegate {
    Q_OBJECT
public:
    enum ShowMode : qint64 { ShowModeNone = 0,
                             ShowModeTimeline = 1,
                             ShowModeSearch = 2 };
    static constexpr int kQueryDelayMs = 250;
    static constexpr int kAnimationDurationMs = 250;
    static constexpr int kToolbarHeight = 45;
    static constexpr int kSearchFieldWidth = 60;
    static constexpr int kSearchFieldTrail = 15;
    static constexpr int kCancelWidth = 60;
    static inline const QString kRecentsKey = QStringLiteral("GlobalSearchRecents");

    // The search field posts its focus gains to `center`, where the bar hears
    // them; the recent searches are kept in `defaults`. Neither they nor the
    // delegates are owned; their owners outlive the bar or clear the delegates.
    PZStatusItemPopupTopViewController(NotificationCenter* center, UserDefaults* defaults,
                                       PZStatusItemPopupViewControllerDelegate* mainViewDelegate,
                                       PZGlobalSearchResultViewControllerActionDelegate* globalSearchViewDelegate = nullptr,
                                       QWidget* parent = nullptr);
    ~PZStatusItemPopupTopViewController() override;

    // Not owned; the owner clears it before it goes.
    void setDelegate(PZStatusItemPopupTopViewControllerDelegate* delegate) { m_delegate = delegate; }
    PZStatusItemPopupTopViewControllerDelegate* delegate() const { return m_delegate; }
    qint64 showMode() const { return m_showMode; }
    PZStatusItemPopupViewController* mainPopupViewController() const { return m_mainPopupViewController; }
    PZGlobalSearchResultViewController* globalSearchViewController() const { return m_globalSearchViewController; }
    PZSearchField* searchField() const { return m_searchField; }
    PZCursorButton* logoButton() const { return m_logoButton; }
    PZCursorButton* cancelSearchButton() const { return m_cancelSearchButton; }
    QToolButton* optionsPopButton() const { return m_optionsPopButton; }
    PZGridView* gridView() const { return m_gridView; }
    QWidget* toolbarView() const { return m_toolbarView; }
    QMenu* optionsMenu() const { return m_optionsMenu; }
    QAction* markAllReadMenuItem() const { return m_markAllReadMenuItem; }
    QAction* preferenceMenuItem() const { return m_preferenceMenuItem; }
    QAction* aboutMenuItem() const { return m_aboutMenuItem; }
    QAction* logoutMenuItem() const { return m_logoutMenuItem; }
    QAction* quitMenuItem() const { return m_quitMenuItem; }
    QString searchContentKey() const;
    // A query still to start, or its recent search still to be saved.
    bool queryPending() const { return m_queryStartTimer.isActive() || !m_unsavedRecents.isEmpty(); }
    int queryRemainingMs() const { return m_queryStartTimer.remainingTime(); }
    bool isAnimating() const { return m_toolbarAnimation && m_toolbarAnimation->state() == QAbstractAnimation::Running; }

    // Signed out: the field and both children are emptied.
    void cleanup();
    // Signed in: the timeline is read again and an earlier search is forgotten.
    void signedIn();
    // Search mode left at once; the popover closed.
    void backToMainPopupView();
    // The field gained focus.
    void enterSearchMode();
    void cancelSearchButtonClick();
    void makeAllRead();
    void logoButtonClick();

    // What the hub asks of the timeline, so it need not reach into it.
    void reloadTimeline();
    void refreshTimeline();
    void hideAttachBar();
    PZTimelineModel* timelineModel() const;

    void globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*, double height) override;
    void globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*) override;
    void globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*) override;

signals:
    // Every listed binder was marked read: the delivered notifications go too.
    void allMarkedRead();
    // A query started with the field's text, possibly empty.
    void searchContentForKey(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void searchTextDidChange();
    void startNewSearchQuery();
    void saveRecents();
    void switchToMainPopupView();
    void switchToGlobalSearchView();
    void switchTo(QWidget* target, qint64 mode);
    void layoutToolbar();
    void setTimelineControlsVisible(bool visible);
    QParallelAnimationGroup* startToolbarAnimation();
    void animateSearchFieldTrail(QParallelAnimationGroup* group, int to);
    void animateSearchFieldWidth(QParallelAnimationGroup* group, int to);

    NotificationCenter* m_center;
    UserDefaults* m_defaults;
    // Queries run whose keys are not yet among the recent searches.
    QStringList m_unsavedRecents;
    PZDelegatePointer<PZStatusItemPopupTopViewControllerDelegate> m_delegate;
    qint64 m_showMode = ShowModeNone;
    PZStatusItemPopupViewController* m_mainPopupViewController;
    PZGlobalSearchResultViewController* m_globalSearchViewController;
    QWidget* m_toolbarView;
    PZCursorButton* m_logoButton;
    QToolButton* m_optionsPopButton;
    PZGridView* m_gridView;
    QMenu* m_optionsMenu;
    QAction* m_markAllReadMenuItem;
    QAction* m_preferenceMenuItem;
    QAction* m_aboutMenuItem;
    QAction* m_logoutMenuItem;
    QAction* m_quitMenuItem;
    PZSearchField* m_searchField;
    PZCursorButton* m_cancelSearchButton;
    QWidget* m_contentView;
    QPointer<QWidget> m_currentView;
    QPointer<QParallelAnimationGroup> m_toolbarAnimation;
    QTimer m_queryStartTimer;
    // The search field's place: its distance to the trailing edge and its width.
    int m_searchFieldTrail = kSearchFieldTrail;
    int m_searchFieldWidth = kSearchFieldWidth;
};
