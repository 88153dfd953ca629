#pragma once
// The user's binders as a list: invitations, new binders and the service's
// paged binder search.
#include "SDK/BoardListViewModelDelegate.h"
#include "SDK/UserModelBase.h"

class BoardListViewModel : public UserModelBase {
    Q_OBJECT
public:
    explicit BoardListViewModel(BoardListViewModelDelegate* delegate = nullptr);

    QList<CUserBoardPtr> getBoards() const;
    // The registry's revision of the binders (SdkObjectRegistry::boardsRevision).
    quint64 boardsRevision() const;
    qint32 acceptBoardWithId(const QString& boardId);
    qint32 declineBoardWithId(const QString& boardId);
    qint32 acceptBoard(const CUserBoardPtr& board);
    qint32 declineBoard(const CUserBoardPtr& board);
    qint32 createBoardWithName(const QString& name);
    // 400 (no callback) for an empty key, a size below 1, not signed in or not connected.
    qint32 searchBoardWithKeyword(const QString& key, qint32 start, qint32 size);
    // No categories are kept: both answer empty lists.
    QList<CUserBoardCategoryPtr> getCategories() const;
    QList<CUserBoardPtr> getBoardsWithinCategory(const CUserBoardCategoryPtr& category) const;
    void cleanup() override;

private:
    qint32 answerInvitation(const QString& boardId, const QString& op);

    BoardListViewModelDelegate* m_delegate;
};
