#pragma once
// The timeline of the status-item popover without its view: follows the SDK's
// conversation list, keeps the listed binders in order, and answers the
// application delegate's requests on a binder (open, read, accept, decline,
// reply, look up by sequence number).
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Popup/PZTimelineList.h"
#include "Popup/PZTimelineModelDelegate.h"
#include "SDK/BoardListViewModel.h"
#include "SDK/UserContactModel.h"

#include <QObject>
#include <QPointer>

class PZTimelineModel : public QObject, public UserContactModelDelegate {
    Q_OBJECT
public:
    explicit PZTimelineModel(PZTimelineModelDelegate* delegate, QObject* parent = nullptr);
    ~PZTimelineModel() override;

    const PZTimelineList& list() const { return m_list; }
    const QList<CUserBoardPtr>& topicArray() const { return m_list.topicArray(); }
    qsizetype numberOfRows() const { return m_list.count(); }
    CUserBoardPtr boardAt(qsizetype row) const { return m_list.boardAt(row); }
    UserContactModel* userContactModel() const { return m_userContactModel; }
    // The list's later pages still coming; the code of their failure, else 0.
    bool listLoading() const { return m_listLoading; }
    qint32 listLoadingFailure() const { return m_listLoadingFailure; }
    BoardListViewModel* boardListViewModle() const { return m_boardListViewModle; }

    // New SDK models, the list rebuilt from their conversations, the unread total reported.
    void reload();
    // Signed out: the SDK models are dropped and the list is emptied.
    void cleanup();

    qint64 getTotalUnreadFeedCount() { return m_list.getTotalUnreadFeedCount(); }
    qint64 totalUnreadFeedCount() const { return m_list.totalUnreadFeedCount(); }
    QSizeF preferredSize(double width, double rowHeight, double intercellSpacing, double statusBarHeight) const
    {
        return m_list.preferredSize(width, rowHeight, intercellSpacing, statusBarHeight);
    }

    // Every listed binder read on the service; the rows follow through the callbacks.
    void makeAllRead();
    // An access time recorded for every listed binder.
    void markAllAsReadButtonClick();
    // The reply typed into a notification, posted once.
    void addComment(const QString& text, const QString& boardId);
    void acceptBoard(const QString& boardId);
    void rejectBoard(const QString& boardId);
    // Empty when no conversation has that sequence number.
    QString boardIdWithSequence(quint64 sequence) const;

    // A click opens an ordinary binder and marks it read; a double click opens
    // any binder and records the access.
    void tableViewDidClickedRow(qsizetype row);
    void doubleClickCell(qsizetype clickedRow);

    void onConversationCreated(const CUserBoardPtr& board) override;
    void onConversationListed(const CUserBoardPtr& board) override;
    void onConversationsListed(const QList<CUserBoardPtr>& boards) override;
    void onConversationUpdated(const CUserBoardPtr& board) override;
    void onConversationDeleted(const CUserBoardPtr& board) override;
    void onConversationListLoading(bool loading, qint32 code) override;
    void onContactCreated(const CUserContactPtr& contact) override;
    void onContactUpdated(const CUserContactPtr& contact) override;
    void onContactDeleted(const CUserContactPtr& contact) override;
    void onLastFeedUpdated(const CUserBoardPtr& board) override;

private:
    void dropModels();
    void setListLoading(bool loading, qint32 failure);

    PZDelegatePointer<PZTimelineModelDelegate> m_delegate;
    PZTimelineList m_list;
    bool m_listLoading = false;
    qint32 m_listLoadingFailure = 0;
    QPointer<UserContactModel> m_userContactModel;
    QPointer<BoardListViewModel> m_boardListViewModle;
};
