/*
 * Declares a widget that serves as data source and delegate of its own table and as delegate of
 * the two SDK models, so rows, clicks and server answers all meet in one object. The owner sets
 * the two delegates, passes each new text to searchContentForKey and can call cleanup to empty the
 * view and drop its models.
 */
#pragma once
// A flat list of the contacts and binders matching a text, the section's
// title on the first row of each kind, and one server page of more binders.
// Nothing opens it today; it stands beside the sectioned results.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/TableView.h"
#include "SDK/BoardListViewModelDelegate.h"
#include "SDK/UserContactModelDelegate.h"
#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZGlobalSearchResultSectionItem.h"
#include "Search/PZGlobalSearchViewControllerDelegate.h"
#include "Search/PZGlobalSearchViewControllerUIDelegate.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <memory>

class BoardListViewModel;
class PZTableView;
class UserContactModel;

// The table interfaces are private bases: only this class can hand itself to a table, while the
// model callbacks stay public.
class PZGlobalSearchViewController : public QWidget,
                                     private TableViewDataSource,
                                     private TableViewDelegate,
                                     public UserContactModelDelegate,
                                     public BoardListViewModelDelegate {
    Q_OBJECT
public:
    // The height asked for when there are no rows, leaving space for the message.
    static constexpr double kEmptyHeight = 226;
    static constexpr double kRowHeight = 50;
    // Limits the height asked for, not the number of rows listed.
    static constexpr int kMostRowsShown = 20;

    explicit PZGlobalSearchViewController(QWidget* parent = nullptr);
    ~PZGlobalSearchViewController() override;

    // Neither is owned; their owners clear them before they go.
    void setDelegate(PZGlobalSearchViewControllerDelegate* delegate) { m_delegate = delegate; }
    void setUIDelegate(PZGlobalSearchViewControllerUIDelegate* delegate) { m_uiDelegate = delegate; }

    // Replaces both models with new ones; rows already listed stay until the next search.
    void reload();
    void cleanup();
    // An empty key clears the rows and shows the message.
    void searchContentForKey(const QString& key);
    QString searchContentKey() const { return m_searchContentKey; }

    // The rows laid end to end over the sections.
    qint64 numberOfRows() const;
    PZGlobalSearchResultItemPtr itemAtRow(qint64 row) const;
    QString sectionTitleAtRow(qint64 row) const;
    QString messageText() const { return m_messageTextField->text(); }
    // Asks whether the label was hidden explicitly, so the answer holds even while the window
    // itself is not on screen.
    bool isMessageShown() const { return !m_messageTextField->isHidden(); }
    PZTableView* resultTableView() const { return m_resultTableView; }
    // True only during the delay before the request, not while an answer is awaited.
    bool isServerSearchPending() const { return m_serverTimer.isActive(); }

    void clickRow(qint64 row);
    void startNewChat(qint64 row);
    void startMeet(qint64 row);

    // BoardListViewModelDelegate
    void onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword) override;
    void onBoardSearchRequestFailed(qint32 code, const QString& message, const QString& keyword) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 numberOfRowsInTableView(TableView*) override { return numberOfRows(); }
    QWidget* tableViewViewForTableColumnRow(TableView*, int column, qint64 row) override;
    TableRowView* tableViewRowViewForRow(TableView*, qint64 row) override;
    double tableViewHeightOfRow(TableView*, qint64) override { return kRowHeight; }
    void generateFilterData();
    void globalSearchBoardWithKeyword();
    void updateContentSize();
    void showProgress(bool show);
    void showMessageWhenEmpty();

    PZDelegatePointer<PZGlobalSearchViewControllerDelegate> m_delegate;
    PZDelegatePointer<PZGlobalSearchViewControllerUIDelegate> m_uiDelegate;
    // Both widgets are children of this view and are deleted with it.
    PZTableView* m_resultTableView;
    QLabel* m_messageTextField;
    QString m_searchContentKey;
    // Holds the sections alive; their items point back only weakly. Sections without items are not
    // added.
    QList<PZGlobalSearchResultSectionItemPtr> m_sectionArray;
    std::unique_ptr<UserContactModel> m_contactModel;
    std::unique_ptr<BoardListViewModel> m_boardListViewModel;
    // Where the server page starts; each new key sets it back to 0.
    qint64 m_haveLoadedBinderCount = 0;
    // True when the current key matched a binder locally, so that the title is already placed.
    bool m_findFirstBinder = false;
    QTimer m_serverTimer;
};
