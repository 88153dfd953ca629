#pragma once
// The popover's content: a toolbar (logo, options menu, search field) over
// either the timeline or the search results. Typing starts a query after a
// quiet period and remembers it among the recent searches.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class PZCursorButton;
class PZSearchField;
class PZStatusItemPopupViewController;
class PZStatusItemPopupViewControllerDelegate;
class PZStatusItemPopupTopViewControllerDelegate;

class PZStatusItemPopupTopViewController : public QWidget {
    Q_OBJECT
public:
    enum ShowMode : qint64 { ShowModeNone = 0, ShowModeTimeline = 1, ShowModeSearch = 2 };
    static constexpr int kQueryDelayMs = 250;
    static constexpr int kToolbarHeight = 45;
    static inline const QString kRecentsKey = QStringLiteral("GlobalSearchRecents");

    explicit PZStatusItemPopupTopViewController(PZStatusItemPopupViewControllerDelegate* mainViewDelegate,
                                                QWidget* parent = nullptr);

    // Not owned; the owner clears it before it goes.
    void setDelegate(PZStatusItemPopupTopViewControllerDelegate* delegate) { m_delegate = delegate; }
    PZStatusItemPopupTopViewControllerDelegate* delegate() const { return m_delegate; }
    qint64 showMode() const { return m_showMode; }
    PZStatusItemPopupViewController* mainPopupViewController() const { return m_mainPopupViewController; }
    QWidget* globalSearchView() const { return m_globalSearchView; }
    PZSearchField* searchField() const { return m_searchField; }
    PZCursorButton* logoButton() const { return m_logoButton; }
    QMenu* optionsMenu() const { return m_optionsMenu; }
    QAction* markAllReadMenuItem() const { return m_markAllReadMenuItem; }
    QAction* logoutMenuItem() const { return m_logoutMenuItem; }
    QAction* quitMenuItem() const { return m_quitMenuItem; }
    QString searchContentKey() const { return m_searchContentKey; }
    bool queryPending() const { return m_queryStartTimer.isActive(); }

    // Signed out: the field and the timeline are emptied.
    void cleanup();
    // Search mode left at once; the popover closed.
    void backToMainPopupView();
    // The field gained focus.
    void enterSearchMode();
    void cancelSearchButtonClick();
    void makeAllRead();
    void logoButtonClick();

signals:
    void openWebContent();
    void openPreference();
    void showAbout();
    void logout();
    void quit();
    // Every listed binder was marked read: the delivered notifications go too.
    void allMarkedRead();
    // A query started with the field's text, possibly empty.
    void searchContentForKey(const QString& key);

private:
    void searchTextDidChange();
    void startNewSearchQuery();
    void switchToMainPopupView();
    void switchToGlobalSearchView();
    void switchTo(QWidget* target, qint64 mode);
    void layoutToolbar(bool searching);

    PZStatusItemPopupTopViewControllerDelegate* m_delegate = nullptr;
    qint64 m_showMode = ShowModeNone;
    PZStatusItemPopupViewController* m_mainPopupViewController;
    QWidget* m_globalSearchView;
    QWidget* m_toolbarView;
    PZCursorButton* m_logoButton;
    QToolButton* m_optionsPopButton;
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
    QTimer m_queryStartTimer;
    QString m_searchContentKey;
};
