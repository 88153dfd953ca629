/*
 * Takes the host's search questions, puts them to two SDK search sources and sends each outcome
 * back under the number the question came with. A key match is answered within the call, so one id
 * in m_matching is enough for it. Binder pages and searches into a binder may be answered later,
 * so they wait in m_pending and m_pendingIn until a source callback takes them off by key.
 * Questions pushed out by newer ones or dropped with the session are answered as well, as failed.
 */
#include "WebHost/PZWebHostSearchAnswerer.h"

#include "SDK/CUserBoard.h"
#include "SDK/SdkError.h"
#include "Search/PZGlobalSearchResultRules.h"
#include "WebHost/PZWebHostSearchRows.h"

namespace {
// Questions asked of the service and not answered yet; an older one is answered as failed.
constexpr qsizetype kMaxPending = 8;
// Where a binder page may start: far past any account's binders.
constexpr qint64 kMaxStart = 1000000;
// A binder id is never longer.
constexpr qsizetype kMaxBoardId = 128;
}  // namespace

PZWebHostSearchAnswerer::PZWebHostSearchAnswerer(Send send, std::function<QString()> pictureFolder)
    : m_send(std::move(send))
    , m_pictureFolder(std::move(pictureFolder))
{
    m_source.setDelegate(this);
    m_inBinderSource.setDelegate(this);
}

PZWebHostSearchAnswerer::~PZWebHostSearchAnswerer()
{
    // The sources are destroyed only after this body has run, so they are detached first and
    // cannot call back into an object that is going away.
    m_source.setDelegate(nullptr);
    m_inBinderSource.setDelegate(nullptr);
}

void PZWebHostSearchAnswerer::dropPending()
{
    // The list is emptied before anything is sent, so a send that leads back here finds no
    // question to answer twice.
    const QList<Pending> pending = std::exchange(m_pending, {});
    for (const Pending& p : pending)
        answerBinders(p.id, p.key, false, SdkError::kInvalid, {});
    const QList<Pending> pendingIn = std::exchange(m_pendingIn, {});
    for (const Pending& p : pendingIn)
        answerIn(p.id, p.key);
}

void PZWebHostSearchAnswerer::sessionChanged()
{
    // Comes before the cancels: the host gets its failed answers first, and whatever a source
    // might still report finds no question waiting.
    dropPending();
    m_source.cancel();
    m_inBinderSource.cancel();
}

void PZWebHostSearchAnswerer::answer(const PZWebHostProtocol::SearchMatch& m)
{
    // The source answers at once.
    m_matching = m.id;
    // An unusable key takes the same way out as a real match, with empty matches, so the host
    // still gets its answer. It has to run while m_matching is set, or searchSourceMatched would
    // ignore it.
    if (m.key.isEmpty() || m.key.size() > PZWebHostSearchRows::kMaxKey)
        searchSourceMatched(m.key, {});
    else
        m_source.match(m.key);
    m_matching.reset();
}

void PZWebHostSearchAnswerer::searchSourceMatched(const QString& key, const PZGlobalSearchMatches& matches)
{
    // Outside answer() there is no question for the matches to belong to.
    if (!m_matching)
        return;
    QList<PZGlobalSearchResultRules::NamedBinder> binders;
    binders.reserve(qsizetype(matches.positions.size()));
    for (const qint32 position : matches.positions) {
        // Positions are indices into the shared binder list, so matched binders come out in the
        // order of the positions, not of the list.
        const PZSearchBinderIndex::Binder& binder = (*matches.binders)[size_t(position)];
        binders.append({binder.board, binder.name});
    }
    for (const PZWebHostProtocol::SearchMatched& answer : PZWebHostSearchRows::matchedMessages(
             *m_matching, key, matches.contacts, matches.groups, binders, pictureFolder()))
        m_send(answer);
}

void PZWebHostSearchAnswerer::answer(const PZWebHostProtocol::SearchBinders& m)
{
    if (m.key.isEmpty() || m.key.size() > PZWebHostSearchRows::kMaxKey || m.start < 0 || m.start > kMaxStart || m.size < 1
        || m.size > PZGlobalSearchResultRules::kPageSize)
        return answerBinders(m.id, m.key, false, SdkError::kInvalid, {});
    // Listed first: a page the source cannot ask is answered at once.
    m_pending.append({m.id, m.key, {}});
    m_source.searchBinders(m.key, qint32(m.start), qint32(m.size));
    // Counted after the search was sent, since a question answered at once has already left the
    // list. With eight waiting, a ninth makes the first be answered as failed, and eight remain.
    if (m_pending.size() > kMaxPending) {
        const Pending oldest = m_pending.takeFirst();
        answerBinders(oldest.id, oldest.key, false, SdkError::kInvalid, {});
    }
}

void PZWebHostSearchAnswerer::answerBinders(qint64 id, const QString& key, bool found, qint32 code, const QList<CUserBoardPtr>& boards)
{
    m_send(PZWebHostProtocol::SearchBindersFound{id, key, found, code, PZWebHostSearchRows::binders(boards, pictureFolder())});
}

std::optional<PZWebHostSearchAnswerer::Pending> PZWebHostSearchAnswerer::take(QList<Pending>& list, const QString& key,
                                                                              const QString& boardId)
{
    // Searched from the front, so when the same key was asked twice, the first answer goes to the
    // earlier question and the second to the later one.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).key == key && list.at(i).boardId == boardId)
            return list.takeAt(i);
    }
    return std::nullopt;
}

void PZWebHostSearchAnswerer::searchSourceFoundBinders(const QString& key, const PZGlobalSearchBinderPage& page)
{
    // An answer for which no question waits any more, because it was dropped or pushed out, is
    // ignored.
    if (const std::optional<Pending> p = take(m_pending, key, {}))
        answerBinders(p->id, p->key, true, 0, page.boards);
}

void PZWebHostSearchAnswerer::searchSourceFailedBinders(const QString& key, qint32 code, const QString&)
{
    if (const std::optional<Pending> p = take(m_pending, key, {}))
        answerBinders(p->id, p->key, false, code, {});
}

void PZWebHostSearchAnswerer::answer(const PZWebHostProtocol::SearchInBinder& m)
{
    if (m.key.isEmpty() || m.key.size() > PZWebHostSearchRows::kMaxKey || m.boardId.isEmpty() || m.boardId.size() > kMaxBoardId)
        return answerIn(m.id, m.key);
    // The binders searched into before are let go once nothing waits on them.
    if (m_pendingIn.isEmpty())
        m_inBinderSource.cancel();
    // Only a binder of the signed-in user's own list is searched into.
    const CUserBoardPtr board = m_inBinderSource.listedBinder(m.boardId);
    if (!board)
        return answerIn(m.id, m.key);
    // The binder id is kept along with the key, as the same key may be waiting on several binders
    // at once. It is listed before the search starts, so even an immediate answer would find it.
    m_pendingIn.append({m.id, m.key, m.boardId});
    m_inBinderSource.searchInBinder(board, m.key);
    if (m_pendingIn.size() > kMaxPending) {
        const Pending oldest = m_pendingIn.takeFirst();
        answerIn(oldest.id, oldest.key);
    }
}

void PZWebHostSearchAnswerer::answerIn(qint64 id, const QString& key)
{
    m_send(PZWebHostProtocol::SearchInBinderFound{id, key, false, {}, {}, {}, {}});
}

void PZWebHostSearchAnswerer::searchSourceFoundInBinder(const QString& boardId, const QString& key, bool found,
                                                        const PZGlobalSearchBinderMatches& matches)
{
    const std::optional<Pending> p = take(m_pendingIn, key, boardId);
    if (!p)
        return;
    if (!found)
        return answerIn(p->id, p->key);
    m_send(PZWebHostProtocol::SearchInBinderFound{p->id, p->key, true, PZWebHostSearchRows::feeds(matches.feeds, pictureFolder()),
                                                  PZWebHostSearchRows::pages(matches.pages, matches.pageIndices),
                                                  PZWebHostSearchRows::todos(matches.todos),
                                                  PZWebHostSearchRows::members(matches.members, pictureFolder())});
}
