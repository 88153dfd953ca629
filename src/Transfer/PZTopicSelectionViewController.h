/*
 * Joins the conversation model, the table and the search field by acting as delegate or data
 * source for the first two and listening to the third. Two lists share one set of entities: the
 * full one follows the model, the shown one is what the table counts and draws. The controller can
 * be built and filled without a view; view() creates the widgets once and keeps them. Its owner
 * reads the result with selectedBoard and can reset the picker for another use with deselectAll.
 */
#pragma once
// The binder picker: the user's binders that can be saved into, newest
// activity first, checkable, filtered by name a moment after typing stops,
// and a new binder through the new binder dialog. Each picker keeps its own
// conversation model and follows its changes.
#include "Helpers/Views/ExtendedTableViewDelegate.h"
#include "Helpers/Views/TableView.h"
#include "SDK/UserContactModel.h"
#include "Transfer/PZBoardEntity.h"
#include "Transfer/PZTopicSelectionTableViewDelegate.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class BoardListViewModel;
class PZNewBinderWindowController;
class PZSelectionTopicCellView;
class PZTopicSelectionTableView;
class QLineEdit;
class QTimer;
class QWidget;
class YRShadowScrollView;

class PZTopicSelectionViewController : public QObject,
                                       public TableViewDataSource,
                                       public TableViewDelegate,
                                       public ExtendedTableViewDelegate,
                                       public UserContactModelDelegate,
                                       public PZTopicSelectionTableViewDelegate {
    Q_OBJECT
public:
    PZTopicSelectionViewController();
    ~PZTopicSelectionViewController() override;

    // Loads the view on first use.
    QWidget* view();
    QList<CUserBoardPtr> selectedBoard() const;
    // Also empties the search field and scrolls to the top.
    void deselectAll();
    // Opens the dialog and returns; the binder shows up later through onConversationCreated.
    void createNewTopic();

    // Row numbers of the table are indexes into this list, not into allArray.
    const QList<PZBoardEntityPtr>& contentArray() const { return m_contentArray; }
    const QList<PZBoardEntityPtr>& allArray() const { return m_allArray; }
    PZTopicSelectionTableView* tableView() const { return m_tableView; }
    YRShadowScrollView* scrollView() const { return m_scrollView; }
    QLineEdit* searchField() const { return m_searchField; }
    PZNewBinderWindowController* binderNewWindowController() const { return m_binderNewWindowController.get(); }

    static constexpr int kSearchDelayMs = 250;

    // TableViewDataSource / TableViewDelegate
    qint64 numberOfRowsInTableView(TableView* table) override;
    QWidget* tableViewViewForTableColumnRow(TableView* table, int column, qint64 row) override;
    double tableViewHeightOfRow(TableView* table, qint64 row) override;
    // ExtendedTableViewDelegate
    void tableViewDidClickedRow(PZTableView* table, qint64 row) override;
    // PZTopicSelectionTableViewDelegate
    void topicSelectionTableViewMouseMovedIntoLocation(PZTopicSelectionTableView* table, const QPoint& location) override;
    // Nothing to do: the last highlighted row stays highlighted when the pointer leaves.
    void topicSelectionTableViewMouseMovedOutOfViewToLoc(PZTopicSelectionTableView*, const QPoint&) override {}
    // Checking a row is done in tableViewDidClickedRow, so a press needs no work here.
    void topicSelectionTableViewMouseDownAtLocation(PZTopicSelectionTableView*, const QPoint&) override {}
    // UserContactModelDelegate
    void onConversationCreated(const CUserBoardPtr& board) override;
    void onConversationUpdated(const CUserBoardPtr& board) override;
    void onConversationDeleted(const CUserBoardPtr& board) override;
    void onContactCreated(const CUserContactPtr& contact) override;
    void onContactUpdated(const CUserContactPtr& contact) override;
    void onContactDeleted(const CUserContactPtr& contact) override;

private:
    void loadView();
    void reloadData(const QList<CUserBoardPtr>& conversations);
    void searchTextDidChange();
    void startNewSearchQuery();
    void queryForIdentitiesByName(const QString& text);
    void reloadTable();
    void updateCell(PZSelectionTopicCellView* cell, const CUserBoardPtr& board);
    qint64 indexOfConversation(const CUserBoardPtr& board) const;
    qint64 indexOfAllConversation(const CUserBoardPtr& board) const;

    // This pointer and the two below are null until loadView has run.
    PZTopicSelectionTableView* m_tableView = nullptr;
    YRShadowScrollView* m_scrollView = nullptr;
    QLineEdit* m_searchField = nullptr;
    // Owned here even while the view sits inside another widget.
    std::unique_ptr<QWidget> m_view;
    // The rows on screen: all of m_allArray, or those matching the search, as the same shared
    // entities.
    QList<PZBoardEntityPtr> m_contentArray;
    QList<PZBoardEntityPtr> m_allArray;
    // Set only while a search is waiting to run.
    QTimer* m_queryStartTimer = nullptr;
    // Declared after the lists and the view, so it is built after them and destroyed before them;
    // the model is given this object as its delegate.
    std::unique_ptr<UserContactModel> m_userContactModel;
    std::unique_ptr<PZNewBinderWindowController> m_binderNewWindowController;
    // Null until a first binder name has been entered.
    std::unique_ptr<BoardListViewModel> m_boardListViewModle;
    // Names this picker asked the SDK to create: only those arrive checked.
    QStringList m_requestedNames;
};
