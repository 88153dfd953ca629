#pragma once
// The program's side of the web host's toolbar search: the same matching the
// program's own search runs, in its signed-in session, on the keys the host
// sends, answered with the rows the host's result view draws. Keys, starts
// and sizes from the host are bounded here; a page of the service's binders
// still on its way when the session changes is answered as failed.
#include "SDK/BoardListViewModelDelegate.h"
#include "SDK/UserContactModelDelegate.h"
#include "Search/PZSearchBinderIndex.h"
#include "WebHost/PZWebHostMessage.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class BoardListViewModel;
class UserContactModel;

class PZWebHostSearchAnswerer : public UserContactModelDelegate, public BoardListViewModelDelegate {
public:
    using Send = std::function<void(const QString& name, const QVariantList& args)>;
    explicit PZWebHostSearchAnswerer(Send send);
    ~PZWebHostSearchAnswerer() override;

    // Answers the host's searches; false for any other message.
    bool take(const PZWebHostMessage::Message& message);
    // Signed in or out: what was asked in the session before is dropped.
    void sessionChanged();

    // BoardListViewModelDelegate
    void onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword) override;
    void onBoardSearchRequestFailed(qint32 code, const QString& message, const QString& keyword) override;

private:
    struct Pending {
        qint64 id;
        QString key;
    };
    void match(qint64 id, const QString& key);
    void searchBinders(qint64 id, const QString& key, qint64 start, qint64 size);
    void answerBinders(qint64 id, const QString& key, bool found, qint32 code, const QList<CUserBoardPtr>& boards);
    void makeModels();

    Send m_send;
    std::unique_ptr<UserContactModel> m_contacts;
    std::unique_ptr<BoardListViewModel> m_boards;
    PZSearchBinderIndex m_index;
    // The pages asked of the service, oldest first.
    QList<Pending> m_pending;
};
