/*
 * Runs searches against the SDK models and hands what they give to the delegate. match drops the
 * per-binder models of the previous key and answers before it returns; searchBinders and
 * searchInBinder start requests whose answers arrive through the onBoardSearchRequest callbacks.
 * Models are made on first need and dropped by cancel, so each method that asks them something new
 * calls makeModels first. The keyword travels with each answer and is not compared here.
 */
#include "Search/PZGlobalSearchSdkSource.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "SDK/BoardListViewModel.h"
#include "SDK/BoardViewModel.h"
#include "SDK/SdkError.h"
#include "SDK/UserContactModel.h"
#include "Search/PZGlobalSearchResultRules.h"

namespace Rules = PZGlobalSearchResultRules;

// Defined here, where the model types are complete: the unique_ptr members need that, and the
// header only declares them.
PZGlobalSearchSdkSource::PZGlobalSearchSdkSource() = default;

PZGlobalSearchSdkSource::~PZGlobalSearchSdkSource()
{
    // In a destructor this virtual call reaches this class's own cancel, not an override further
    // down.
    cancel();
}

void PZGlobalSearchSdkSource::makeModels()
{
    // Each model is tested on its own, so repeated calls keep the ones already there.
    if (!m_contacts)
        m_contacts = std::make_unique<UserContactModel>(this);
    if (!m_boards)
        m_boards = std::make_unique<BoardListViewModel>(this);
}

void PZGlobalSearchSdkSource::releaseInBinderModels()
{
    // Each model is told to clean up before the hash gives up its reference, since another holder
    // may still keep it alive.
    for (const std::shared_ptr<BoardViewModel>& model : std::as_const(m_inBinder))
        model->cleanup();
    m_inBinder.clear();
}

void PZGlobalSearchSdkSource::cancel()
{
    releaseInBinderModels();
    if (m_contacts)
        m_contacts->cleanup();
    if (m_boards)
        m_boards->cleanup();
    // With the pointers null, the next search makes new models and, the index being cleared too,
    // builds its binder list afresh.
    m_contacts.reset();
    m_boards.reset();
    m_index.clear();
}

void PZGlobalSearchSdkSource::match(const QString& key)
{
    makeModels();
    // The binders searched into belong to the last key.
    releaseInBinderModels();
    BoardListViewModel* model = m_boards.get();
    // The list is passed as a function, so it is fetched only if the index asks for it at this
    // revision.
    m_index.update(model->boardsRevision(), [model] { return model->getBoards(); });
    PZGlobalSearchMatches matches;
    matches.contacts = m_contacts->searchContactsWithKeyword(key);
    matches.groups = m_contacts->searchGroupWithKeyword(key);
    matches.binders = m_index.binders();
    matches.positions = m_index.matchingPositions(key);
    if (PZGlobalSearchSourceDelegate* d = delegate())
        d->searchSourceMatched(key, matches);
}

void PZGlobalSearchSdkSource::searchBinders(const QString& key, qint32 start, qint32 size)
{
    makeModels();
    const qint32 code = m_boards->searchBoardWithKeyword(key, start, size);
    // Any other code means the request is under way and a callback will answer. Only kInvalid is
    // reported from here, so the delegate can hear of that failure before this method returns.
    if (code != SdkError::kInvalid)
        return;
    // The key is the user's words: its length says enough.
    PZ_LOG("search Board With a key of %d characters failed", int(key.size()));
    if (PZGlobalSearchSourceDelegate* d = delegate())
        d->searchSourceFailedBinders(key, code, QString());
}

void PZGlobalSearchSdkSource::searchInBinder(const CUserBoardPtr& board, const QString& key)
{
    if (!board)
        return;
    makeModels();
    // A new id gets an empty entry, filled just below; a binder already searched under this key
    // reuses its model.
    std::shared_ptr<BoardViewModel>& model = m_inBinder[board->getBoardId()];
    if (!model)
        model = std::make_shared<BoardViewModel>(this, board);
    model->searchBoardWithKeyword(key);
}

CUserBoardPtr PZGlobalSearchSdkSource::listedBinder(const QString& boardId)
{
    makeModels();
    // Reads the model's list rather than the index, so it works before any match has run.
    for (const CUserBoardPtr& listed : m_boards->getBoards()) {
        if (listed && listed->getBoardId() == boardId)
            return listed;
    }
    return nullptr;
}

void PZGlobalSearchSdkSource::onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword)
{
    PZ_LOG("results count=%d", int(boards.size()));
    if (PZGlobalSearchSourceDelegate* d = delegate())
        d->searchSourceFoundBinders(keyword, {boards, {}, {}});
}

void PZGlobalSearchSdkSource::onBoardSearchRequestFailed(qint32 code, const QString& message, const QString& keyword)
{
    PZ_LOG("code=%d, message=%@, key of %d characters", code, message, int(keyword.size()));
    if (PZGlobalSearchSourceDelegate* d = delegate())
        d->searchSourceFailedBinders(keyword, code, message);
}

void PZGlobalSearchSdkSource::onBoardSearchRequestSuccessWithFeeds(const QList<CObjectFeedPtr>& feeds,
                                                                   const QList<CBoardPagePtr>& pages,
                                                                   const QList<CBoardTodoPtr>& todos,
                                                                   const CUserBoardPtr& board, const QString& keyword)
{
    // No entry means the binder was let go by a later match or by cancel, and the answer is
    // dropped. The copied pointer keeps the model alive until this method returns, even if the
    // delegate starts a new search.
    const std::shared_ptr<BoardViewModel> model = board ? m_inBinder.value(board->getBoardId()) : nullptr;
    PZGlobalSearchSourceDelegate* d = delegate();
    if (!model || !d)
        return;
    PZGlobalSearchBinderMatches matches;
    matches.feeds = feeds;
    matches.pages = pages;
    // One index per page, in the same order: a null page adds an empty value instead of being
    // skipped, so pageIndices and pages stay in step.
    for (const CBoardPagePtr& page : pages)
        matches.pageIndices.append(page ? Rules::pageIndex(model.get(), *page) : std::nullopt);
    matches.todos = todos;
    // Members are not part of the answer; they are picked here from the binder's users.
    matches.members = Rules::matchingMembers(model->getUsers(), keyword);
    d->searchSourceFoundInBinder(board->getBoardId(), keyword, true, matches);
}

void PZGlobalSearchSdkSource::onBoardSearchRequestFailed(qint32 code, const QString& message, const CUserBoardPtr& board,
                                                         const QString& keyword)
{
    // The code and message go no further than the log; the delegate hears only that nothing was
    // found out.
    PZ_LOG("code=%d, message=%@", code, message);
    PZGlobalSearchSourceDelegate* d = delegate();
    if (board && d)
        d->searchSourceFoundInBinder(board->getBoardId(), keyword, false, {});
}
