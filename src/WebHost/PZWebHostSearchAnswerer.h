#pragma once
// The program's side of the web host's toolbar search: the same matching the
// program's own search runs, in its signed-in session, on the keys the host
// sends, answered with the rows the host's result view draws. Keys, starts
// and sizes from the host are bounded here; a page of the service's binders
// still on its way when the session changes is answered as failed.
#include "SDK/BoardListViewModelDelegate.h"
#include "SDK/BoardViewModelDelegate.h"
#include "SDK/UserContactModelDelegate.h"
#include "Search/PZSearchBinderIndex.h"
#include "WebHost/PZWebHostProtocol.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BoardListViewModel;
class BoardViewModel;
class UserContactModel;

class PZWebHostSearchAnswerer : public UserContactModelDelegate, public BoardListViewModelDelegate, public BoardViewModelDelegate {
public:
    using Send = std::function<void(const PZWebHostProtocol::ToHost& message)>;
    // `pictureFolder` answers where the SDK keeps the service's pictures: the
    // only folder the rows' pictures are read from (none: no pictures).
    PZWebHostSearchAnswerer(Send send, std::function<QString()> pictureFolder);
    ~PZWebHostSearchAnswerer() override;

    // Answers the host's searches.
    void answer(const PZWebHostProtocol::SearchMatch& search);
    void answer(const PZWebHostProtocol::SearchBinders& search);
    void answer(const PZWebHostProtocol::SearchInBinder& search);
    // Signed in or out: what was asked in the session before is dropped.
    void sessionChanged();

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
    struct Pending {
        qint64 id;
        QString key;
    };
    void match(qint64 id, const QString& key);
    void searchBinders(qint64 id, const QString& key, qint64 start, qint64 size);
    void answerBinders(qint64 id, const QString& key, bool found, qint32 code, const QList<CUserBoardPtr>& boards);
    // Takes the oldest page asked with `key` off the list; nothing when none waits.
    std::optional<Pending> takePending(const QString& key);
    struct PendingIn {
        qint64 id;
        QString key;
        QString boardId;
        std::shared_ptr<BoardViewModel> model;
    };
    void searchIn(qint64 id, const QString& key, const QString& boardId);
    // Takes the search into `boardId` with `key` off the list; nothing when none waits.
    std::optional<PendingIn> takePendingIn(const CUserBoardPtr& board, const QString& key);
    // Not found.
    void answerIn(qint64 id, const QString& key);
    void makeModels();
    void releaseModels();

    QString pictureFolder() const { return m_pictureFolder ? m_pictureFolder() : QString(); }

    Send m_send;
    std::function<QString()> m_pictureFolder;
    std::unique_ptr<UserContactModel> m_contacts;
    std::unique_ptr<BoardListViewModel> m_boards;
    PZSearchBinderIndex m_index;
    // The pages asked of the service, oldest first.
    QList<Pending> m_pending;
    QList<PendingIn> m_pendingIn;
};
