#pragma once
// The timeline in the status-item popover: one row per listed binder over
// the timeline model, the empty state, and the preferred popover size.
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/ExtendedTableViewDelegate.h"
#include "Helpers/Views/TableView.h"
#include "Popup/PZStatusItemPopupViewControllerDelegate.h"
#include "Popup/PZTimelineModel.h"
#include "Popup/PZTimelineModelDelegate.h"

#include <QLabel>
#include <QWidget>

class PZOpenTimelineButton;
class PZTableView;
class PZTimelineAttachView;
class PZTimelineStatusBarView;

class PZStatusItemPopupViewController : public QWidget,
                                        public PZTimelineModelDelegate,
                                        public TableViewDataSource,
                                        public TableViewDelegate,
                                        public ExtendedTableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kWidth = 320;
    static constexpr double kIntercellSpacing = 0;

    explicit PZStatusItemPopupViewController(QWidget* parent = nullptr);
    ~PZStatusItemPopupViewController() override;

    void setDelegate(PZStatusItemPopupViewControllerDelegate* delegate) { m_delegate = delegate; }
    PZTimelineModel* model() const { return m_model; }
    PZTableView* tableView() const { return m_table; }

    void reload() { m_model->reload(); }
    void cleanup() { m_model->cleanup(); }
    void makeAllRead() { m_model->makeAllRead(); }
    void refreshTimeline();
    PZTimelineStatusBarView* statusbarView() const { return m_statusbarView; }
    PZTimelineAttachView* attachBar() const { return m_attachBar; }
    // The empty state: "No New Update" over the button that opens the timeline.
    QWidget* emptyStateView() const { return m_emptyView; }
    QLabel* timelineReadIndicator() const { return m_emptyLabel; }
    // Under the rows while the list's later pages come, or when they failed.
    QLabel* listLoadingIndicator() const { return m_loadingLabel; }
    // What that line says; empty when the list is whole.
    static QString listLoadingText(bool loading, qint32 failure);
    // What the empty state says: that the list loads, while it does, rather
    // than that nothing is new.
    static QString emptyStateText(bool loading);
    PZOpenTimelineButton* openTimelineButton() const { return m_openTimelineButton; }
    // 0 when the attach bar shows above the status bar, -30 when it hides behind it.
    int attachBarBottomConstant() const { return m_attachBarBottomConstant; }
    // The popover closed: the attach bar slides away.
    void hideAttachBar();
    // The size the popover should take, also reported to the delegate.
    QSizeF updateContentSize();

    // TableViewDataSource, TableViewDelegate, ExtendedTableViewDelegate
    qint64 numberOfRowsInTableView(TableView*) override { return m_model->numberOfRows(); }
    QWidget* tableViewViewForTableColumnRow(TableView* table, int column, qint64 row) override;
    void tableViewDidClickedRow(PZTableView*, qint64 row) override { m_model->tableViewDidClickedRow(row); }

    // PZTimelineModelDelegate
    void timelineReloadData() override;
    void timelineInsertRow(qsizetype row, RowAnimation animation) override;
    void timelineInsertRows(const QList<qsizetype>& rows) override;
    void timelineRemoveRow(qsizetype row, RowAnimation animation) override;
    void timelineMoveRow(qsizetype from, qsizetype to) override;
    void timelineReloadRow(qsizetype row) override;
    void timelineRefresh() override { refreshTimeline(); }
    void timelineListLoadingChanged() override;
    void timelineRequestJoinMeet(const CUserBoardPtr& board) override;
    void timelineUnRequestJoinMeet(const CUserBoardPtr& board) override;
    void timelineUnreadCount(qint64 count) override;
    bool timelineOpenBoardId(const QString& boardId) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setAttachBarBottomConstant(int constant);
    void showListLoading();
    void timelineStatusBarViewMouseEntered();
    void timelineStatusBarViewMouseExited();
    void acceptButtonPressed(const QString& boardId) { m_model->acceptBoard(boardId); }
    void rejectButtonPressed(const QString& boardId) { m_model->rejectBoard(boardId); }
    void joinMeetButtonPressed(const QString& boardId);
    void startMeetButtonPressed(const QString& boardId);

    PZDelegatePointer<PZStatusItemPopupViewControllerDelegate> m_delegate;
    PZTimelineModel* m_model;
    PZTableView* m_table;
    QWidget* m_emptyView;
    QLabel* m_emptyLabel;
    QLabel* m_loadingLabel;
    PZOpenTimelineButton* m_openTimelineButton;
    PZTimelineStatusBarView* m_statusbarView;
    PZTimelineAttachView* m_attachBar;
    int m_attachBarBottomConstant = -30;
};
