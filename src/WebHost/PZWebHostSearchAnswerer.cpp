#include "WebHost/PZWebHostSearchAnswerer.h"

#include "SDK/BoardListViewModel.h"
#include "SDK/BoardViewModel.h"
#include "SDK/CUserBoard.h"
#include "SDK/SdkError.h"
#include "SDK/UserContactModel.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "WebHost/PZWebHostSearchRows.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// Pages asked of the service and not answered yet; an older one is answered as failed.
constexpr qsizetype kMaxPending = 8;
// Where a binder page may start: far past any account's binders.
constexpr qint64 kMaxStart = 1000000;
// A binder id is never longer.
constexpr qsizetype kMaxBoardId = 128;

// Gone on a later turn: the model's own callback is still on the stack.
void releaseLater(std::shared_ptr<BoardViewModel> model)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [model = std::move(model)] { Q_UNUSED(model); });
}
}  // namespace

PZWebHostSearchAnswerer::PZWebHostSearchAnswerer(Send send, std::function<QString()> pictureFolder)
    : m_send(std::move(send))
    , m_pictureFolder(std::move(pictureFolder))
{
}

PZWebHostSearchAnswerer::~PZWebHostSearchAnswerer()
{
    for (const PendingIn& p : m_pendingIn)
        p.model->cleanup();
    releaseModels();
}

void PZWebHostSearchAnswerer::releaseModels()
{
    if (m_contacts)
        m_contacts->cleanup();
    if (m_boards)
        m_boards->cleanup();
    m_contacts.reset();
    m_boards.reset();
    m_index.clear();
}

void PZWebHostSearchAnswerer::makeModels()
{
    if (!m_contacts)
        m_contacts = std::make_unique<UserContactModel>(this);
    if (!m_boards)
        m_boards = std::make_unique<BoardListViewModel>(this);
}

void PZWebHostSearchAnswerer::sessionChanged()
{
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending& p : pending)
        answerBinders(p.id, p.key, false, SdkError::kInvalid, {});
    const QList<PendingIn> pendingIn = std::exchange(m_pendingIn, {});
    for (const PendingIn& p : pendingIn) {
        p.model->cleanup();
        answerIn(p.id, p.key);
    }
    releaseModels();
}

void PZWebHostSearchAnswerer::answer(const PZWebHostProtocol::SearchMatch& m)
{
    match(m.id, m.key);
}

void PZWebHostSearchAnswerer::answer(const PZWebHostProtocol::SearchBinders& m)
{
    searchBinders(m.id, m.key, m.start, m.size);
}

void PZWebHostSearchAnswerer::answer(const PZWebHostProtocol::SearchInBinder& m)
{
    searchIn(m.id, m.key, m.boardId);
}

void PZWebHostSearchAnswerer::match(qint64 id, const QString& key)
{
    QList<CUserContactPtr> contacts;
    QList<CUserGroupPtr> groups;
    QList<PZGlobalSearchResultRules::NamedBinder> binders;
    if (!key.isEmpty() && key.size() <= PZWebHostSearchRows::kMaxKey) {
        // As the program's own search matches.
        makeModels();
        contacts = m_contacts->searchContactsWithKeyword(key);
        groups = m_contacts->searchGroupWithKeyword(key);
        BoardListViewModel* model = m_boards.get();
        m_index.update(model->boardsRevision(), [model] { return model->getBoards(); });
        binders = m_index.matching(key);
    }
    for (const PZWebHostProtocol::SearchMatched& answer :
         PZWebHostSearchRows::matchedMessages(id, key, contacts, groups, binders, pictureFolder()))
        m_send(answer);
}

void PZWebHostSearchAnswerer::searchBinders(qint64 id, const QString& key, qint64 start, qint64 size)
{
    if (key.isEmpty() || key.size() > PZWebHostSearchRows::kMaxKey || start < 0 || start > kMaxStart || size < 1
        || size > PZGlobalSearchResultRules::kPageSize)
        return answerBinders(id, key, false, SdkError::kInvalid, {});
    makeModels();
    if (m_boards->searchBoardWithKeyword(key, qint32(start), qint32(size)) == SdkError::kInvalid)
        return answerBinders(id, key, false, SdkError::kInvalid, {});
    m_pending.append({id, key});
    if (m_pending.size() > kMaxPending) {
        const Pending oldest = m_pending.takeFirst();
        answerBinders(oldest.id, oldest.key, false, SdkError::kInvalid, {});
    }
}

void PZWebHostSearchAnswerer::answerBinders(qint64 id, const QString& key, bool found, qint32 code, const QList<CUserBoardPtr>& boards)
{
    m_send(PZWebHostProtocol::SearchBindersFound{id, key, found, code, PZWebHostSearchRows::binders(boards, pictureFolder())});
}

std::optional<PZWebHostSearchAnswerer::Pending> PZWebHostSearchAnswerer::takePending(const QString& key)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).key == key)
            return m_pending.takeAt(i);
    }
    return std::nullopt;
}

void PZWebHostSearchAnswerer::onBoardSearchRequestSuccess(const QList<CUserBoardPtr>& boards, const QString& keyword)
{
    if (const std::optional<Pending> p = takePending(keyword))
        answerBinders(p->id, p->key, true, 0, boards);
}

void PZWebHostSearchAnswerer::onBoardSearchRequestFailed(qint32 code, const QString&, const QString& keyword)
{
    if (const std::optional<Pending> p = takePending(keyword))
        answerBinders(p->id, p->key, false, code, {});
}

void PZWebHostSearchAnswerer::searchIn(qint64 id, const QString& key, const QString& boardId)
{
    if (key.isEmpty() || key.size() > PZWebHostSearchRows::kMaxKey || boardId.isEmpty() || boardId.size() > kMaxBoardId)
        return answerIn(id, key);
    makeModels();
    // Only a binder of the signed-in user's own list is searched into.
    CUserBoardPtr board;
    for (const CUserBoardPtr& listed : m_boards->getBoards()) {
        if (listed && listed->getBoardId() == boardId)
            board = listed;
    }
    if (!board)
        return answerIn(id, key);
    auto model = std::make_shared<BoardViewModel>(this, board);
    if (model->searchBoardWithKeyword(key) == SdkError::kInvalid) {
        model->cleanup();
        return answerIn(id, key);
    }
    m_pendingIn.append({id, key, boardId, model});
    if (m_pendingIn.size() > kMaxPending) {
        const PendingIn oldest = m_pendingIn.takeFirst();
        oldest.model->cleanup();
        answerIn(oldest.id, oldest.key);
    }
}

std::optional<PZWebHostSearchAnswerer::PendingIn> PZWebHostSearchAnswerer::takePendingIn(const CUserBoardPtr& board,
                                                                                         const QString& key)
{
    for (qsizetype i = 0; board && i < m_pendingIn.size(); ++i) {
        if (m_pendingIn.at(i).boardId == board->getBoardId() && m_pendingIn.at(i).key == key)
            return m_pendingIn.takeAt(i);
    }
    return std::nullopt;
}

void PZWebHostSearchAnswerer::answerIn(qint64 id, const QString& key)
{
    m_send(PZWebHostProtocol::SearchInBinderFound{id, key, false, {}, {}, {}, {}});
}

void PZWebHostSearchAnswerer::onBoardSearchRequestSuccessWithFeeds(const QList<CObjectFeedPtr>& feeds,
                                                                   const QList<CBoardPagePtr>& pages,
                                                                   const QList<CBoardTodoPtr>& todos, const CUserBoardPtr& board,
                                                                   const QString& keyword)
{
    const std::optional<PendingIn> p = takePendingIn(board, keyword);
    if (!p)
        return;
    // The members and the pages' numbers as the program's own results list them.
    const QList<CBoardUserPtr> members = PZGlobalSearchResultRules::matchingMembers(p->model->getUsers(), keyword);
    QList<std::optional<QString>> indices;
    for (const CBoardPagePtr& page : pages)
        indices.append(page ? PZGlobalSearchResultRules::pageIndex(p->model.get(), *page) : std::nullopt);
    m_send(PZWebHostProtocol::SearchInBinderFound{p->id, p->key, true, PZWebHostSearchRows::feeds(feeds, pictureFolder()),
                                                  PZWebHostSearchRows::pages(pages, indices), PZWebHostSearchRows::todos(todos),
                                                  PZWebHostSearchRows::members(members, pictureFolder())});
    p->model->cleanup();
    releaseLater(p->model);
}

void PZWebHostSearchAnswerer::onBoardSearchRequestFailed(qint32, const QString&, const CUserBoardPtr& board,
                                                         const QString& keyword)
{
    const std::optional<PendingIn> p = takePendingIn(board, keyword);
    if (!p)
        return;
    answerIn(p->id, p->key);
    p->model->cleanup();
    releaseLater(p->model);
}
