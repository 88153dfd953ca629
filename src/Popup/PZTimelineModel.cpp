/*
 * Connects the SDK's conversation callbacks to the ordered list, and turns requests on a binder
 * into SDK calls. reload() creates both SDK models and fills the list; from then on the
 * conversation callbacks hand each change to the list. Requests that need an SDK model check it
 * first, as there is none before reload() or after cleanup().
 */
#include "Popup/PZTimelineModel.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "SDK/BoardListViewModel.h"
#include "SDK/BoardViewModel.h"
#include "SDK/UserContactModel.h"

namespace {

// createInstantComment: the comment went out now.
constexpr qint32 kInstantCommentSent = 10001;
// Any request: accepted, its outcome follows later.
constexpr qint32 kAccepted = 0;

}  // namespace

PZTimelineModel::PZTimelineModel(PZTimelineModelDelegate* delegate, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_list(delegate)
{
}

PZTimelineModel::~PZTimelineModel()
{
    // Done in the destructor's body, while the members still exist, so that a callback during the
    // models' cleanup() would find them intact.
    dropModels();
}

// Each model gets cleanup() before its deletion is queued with deleteLater(), and the pointer is
// nulled at once, so code that runs before the event loop deletes the model already sees none.
// With no models it does nothing.
void PZTimelineModel::dropModels()
{
    if (m_userContactModel) {
        m_userContactModel->cleanup();
        m_userContactModel->deleteLater();
    }
    m_userContactModel = nullptr;
    if (m_boardListViewModle) {
        m_boardListViewModle->cleanup();
        m_boardListViewModle->deleteLater();
    }
    m_boardListViewModle = nullptr;
}

void PZTimelineModel::reload()
{
    PZ_LOG_ENTRY();
    // Must come before the new models: overwriting the pointers would leave the earlier pair
    // undeleted, with nothing here to clean it up.
    dropModels();
    m_userContactModel = new UserContactModel(this);
    m_boardListViewModle = new BoardListViewModel(nullptr);
    m_list.reload(m_userContactModel->getConversations());
    // Asked for directly, so that a state left over from the previous models is replaced without
    // waiting for a callback.
    setListLoading(m_userContactModel->isListLoading(), m_userContactModel->listLoadingFailure());
}

void PZTimelineModel::cleanup()
{
    PZ_LOG_ENTRY();
    dropModels();
    m_list.clear();
    setListLoading(false, 0);
}

void PZTimelineModel::onConversationListLoading(bool loading, qint32 code) { setListLoading(loading, code); }

void PZTimelineModel::setListLoading(bool loading, qint32 failure)
{
    // Drops repeats: (true, 0) followed by (false, 0) notifies twice, a second (false, 0) not at
    // all. Both fields are stored before the delegate is called, as it reads them back through the
    // getters.
    if (loading == m_listLoading && failure == m_listLoadingFailure)
        return;
    m_listLoading = loading;
    m_listLoadingFailure = failure;
    if (!loading && failure == 0)
        PZ_LOG("conversation list whole");
    if (m_delegate)
        m_delegate->timelineListLoadingChanged();
}

void PZTimelineModel::makeAllRead()
{
    if (!m_userContactModel)
        return;
    // The list changes only through the callbacks that follow, never inside this loop.
    const QList<CUserBoardPtr> boards = m_list.topicArray();
    for (const CUserBoardPtr& board : boards)
        m_userContactModel->clearUnReadMessages(board);
}

void PZTimelineModel::markAllAsReadButtonClick()
{
    // Walks a copy, so a change to the list during the loop cannot upset the iteration.
    const QList<CUserBoardPtr> boards = m_list.topicArray();
    for (const CUserBoardPtr& board : boards)
        UserModelBase::UpdateBoardAccessedTime(board);
}

void PZTimelineModel::addComment(const QString& text, const QString& boardId)
{
    if (text.isEmpty() || boardId.isEmpty() || !m_userContactModel)
        return;
    const CUserBoardPtr board = m_userContactModel->getUserBoardByBoardId(boardId);
    if (!board)
        return;
    PZ_LOG("reply to %@", boardId);
    // This model serves a single reply, so cleanup() has to run on it before it goes out of scope.
    BoardViewModel model(nullptr, board);
    const qint32 result = model.createInstantComment(text);
    // Only a reply the SDK did not take goes to the outbox: one it accepted is on its way already.
    if (result != kInstantCommentSent && result != kAccepted)
        model.createCommentOffline(text, QString(), 0, QString());
    model.cleanup();
}

void PZTimelineModel::acceptBoard(const QString& boardId)
{
    if (m_boardListViewModle)
        m_boardListViewModle->acceptBoardWithId(boardId);
}

void PZTimelineModel::rejectBoard(const QString& boardId)
{
    if (m_boardListViewModle)
        m_boardListViewModle->declineBoardWithId(boardId);
}

QString PZTimelineModel::boardIdWithSequence(quint64 sequence) const
{
    if (!m_userContactModel)
        return {};
    // Searches the SDK's conversations, not the listed rows; the first match wins.
    for (const CUserBoardPtr& board : m_userContactModel->getConversations()) {
        if (board && board->getSequence() == sequence)
            return board->getBoardId();
    }
    return {};
}

void PZTimelineModel::tableViewDidClickedRow(qsizetype row)
{
    const CUserBoardPtr board = m_list.boardAt(row);
    if (!board || board->getStatus() == 10 || board->isMeet() || !m_delegate)
        return;
    // The order counts: the binder is marked read only after the delegate reports it opened, so
    // one that failed to open stays unread.
    if (m_delegate->timelineOpenBoardId(board->getBoardId()) && m_userContactModel)
        m_userContactModel->clearUnReadMessages(board);
}

void PZTimelineModel::doubleClickCell(qsizetype clickedRow)
{
    const CUserBoardPtr board = m_list.boardAt(clickedRow);
    // Unlike the single click, neither the status nor a meet is checked here.
    if (!board || !m_delegate)
        return;
    if (m_delegate->timelineOpenBoardId(board->getBoardId()))
        UserModelBase::UpdateBoardAccessedTime(board);
}

void PZTimelineModel::onConversationCreated(const CUserBoardPtr& board) { m_list.conversationCreated(board); }
void PZTimelineModel::onConversationListed(const CUserBoardPtr& board) { m_list.conversationListed(board); }
void PZTimelineModel::onConversationsListed(const QList<CUserBoardPtr>& boards) { m_list.conversationsListed(boards); }

void PZTimelineModel::onConversationUpdated(const CUserBoardPtr& board) { m_list.conversationUpdated(board); }

void PZTimelineModel::onConversationDeleted(const CUserBoardPtr& board) { m_list.conversationDeleted(board); }

// Contact changes and the last feed leave the rows alone; these callbacks only write a trace.
void PZTimelineModel::onContactCreated(const CUserContactPtr&) { PZ_LOG_ENTRY(); }

void PZTimelineModel::onContactUpdated(const CUserContactPtr&) { PZ_LOG_ENTRY(); }

void PZTimelineModel::onContactDeleted(const CUserContactPtr&) { PZ_LOG_ENTRY(); }

void PZTimelineModel::onLastFeedUpdated(const CUserBoardPtr&) { PZ_LOG_ENTRY(); }
