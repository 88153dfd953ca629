#pragma once
// A result view's searches in this process's signed-in session: contacts and
// teams from the contact model, binders by their shown names from an index
// kept while the list stays as it was (answered at once), and the service's
// pages and a binder's insides through their SDK models (answered later).
#include "SDK/BoardListViewModelDelegate.h"
#include "SDK/BoardViewModelDelegate.h"
#include "SDK/UserContactModelDelegate.h"
#include "Search/PZGlobalSearchSource.h"
#include "Search/PZSearchBinderIndex.h"

#include <QHash>
#include <QString>

#include <memory>

class BoardListViewModel;
class BoardViewModel;
class UserContactModel;

class PZGlobalSearchSdkSource : public PZGlobalSearchSource,
                                public UserContactModelDelegate,
                                public BoardListViewModelDelegate,
                                public BoardViewModelDelegate {
public:
    PZGlobalSearchSdkSource();
    ~PZGlobalSearchSdkSource() override;

    void match(const QString& key) override;
    void searchBinders(const QString& key, qint32 start, qint32 size) override;
    void searchInBinder(const CUserBoardPtr& board, const QString& key) override;
    // The models go too, until the next search.
    void cancel() override;
    // The binder of the user's own list with that id; null when none is.
    CUserBoardPtr listedBinder(const QString& boardId);

    // BoardListViewModelDelegate
    void onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword) override;
    void onBoardSearchRequestFailed(qint32 code, const QString& message, const QString& keyword) override;
    // BoardViewModelDelegate
    void onBoardSearchRequestSuccessWithFeeds(const QList<CObjectFeedPtr>& feeds, const QList<CBoardPagePtr>& pages,
                                              const QList<CBoardTodoPtr>& todos, const CUserBoardPtr& board,
                                              const QString& keyword) override;
    void onBoardSearchRequestFailed(qint32 code, const QString& message, const CUserBoardPtr& board,
                                    const QString& keyword) override;

private:
    void makeModels();
    void releaseInBinderModels();

    std::unique_ptr<UserContactModel> m_contacts;
    std::unique_ptr<BoardListViewModel> m_boards;
    PZSearchBinderIndex m_index;
    // The binders searched into, by id, kept until the key changes.
    QHash<QString, std::shared_ptr<BoardViewModel>> m_inBinder;
};
