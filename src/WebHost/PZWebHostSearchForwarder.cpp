/*
 * Carries the searches of result views to the program and brings the answers back to the view that
 * asked. Each question gets a number from ask, which also retires the view's earlier question of
 * that kind; askerOf later finds the view by number and key, or nobody if the question was
 * superseded or the view is gone. Key matches may arrive in several messages, which are gathered
 * in m_partial under the question's number and shown only when the last one is in. The other two
 * kinds are answered by a single message.
 */
#include "WebHost/PZWebHostSearchForwarder.h"

#include "Search/PZGlobalSearchResultRules.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "WebHost/PZWebHostSearchRows.h"

PZWebHostSearchForwarder::PZWebHostSearchForwarder(Send send)
    : m_send(std::move(send))
{
}

PZWebHostSearchForwarder::~PZWebHostSearchForwarder() = default;

qint64 PZWebHostSearchForwarder::ask(QHash<qint64, Asked>& asked, PZGlobalSearchResultViewController* view, const QString& key,
                                     const QString& boardId)
{
    // The view's earlier question of this kind is answered no more, and views gone are forgotten.
    for (auto it = asked.begin(); it != asked.end();) {
        // If a view asks "ab" as number 5 and then "abc" as number 6, number 5 is erased here and
        // its answer will find nobody. Searches into two different binders differ in boardId, so
        // both stay open.
        if (!it->view || (it->view == view && it->boardId == boardId))
            it = asked.erase(it);
        else
            ++it;
    }
    // One counter serves all three kinds and is not reset, so a late answer cannot hit a newer
    // question that reuses its number.
    const qint64 id = m_nextId++;
    asked.insert(id, {view, key, boardId});
    return id;
}

PZGlobalSearchResultViewController* PZWebHostSearchForwarder::askerOf(QHash<qint64, Asked>& asked, qint64 id, const QString& key,
                                                                      bool more)
{
    const auto it = asked.constFind(id);
    // The key has to agree as well as the number; an answer that names another key is dropped and
    // the question stays open.
    if (it == asked.cend() || it->key != key)
        return nullptr;
    // Read before the erase, which makes the iterator invalid. The pointer is null when the view
    // has been destroyed meanwhile, which callers treat like an unknown number.
    PZGlobalSearchResultViewController* view = it->view;
    if (!more)
        asked.erase(it);
    return view;
}

void PZWebHostSearchForwarder::forwardMatch(PZGlobalSearchResultViewController* view, const QString& key)
{
    if (!view)
        return;
    const qint64 id = ask(m_matches, view, key);
    // What was asked before of this view is answered no more.
    m_partial.removeIf([this](const auto& it) { return !m_matches.contains(it.key()); });
    if (key.size() > PZWebHostSearchRows::kMaxKey) {
        // Queued, so the view is not called back while it is still inside its own search call.
        // With the view as context, the call is dropped if the view is destroyed first.
        QMetaObject::invokeMethod(
            view, [this, id, key] { answer(PZWebHostProtocol::SearchMatched{id, key}); }, Qt::QueuedConnection);
        return;
    }
    m_send(PZWebHostProtocol::SearchMatch{id, key});
}

void PZWebHostSearchForwarder::forwardBinderSearch(PZGlobalSearchResultViewController* view, const QString& key, qint32 start,
                                                   qint32 size)
{
    if (!view)
        return;
    const qint64 id = ask(m_binderSearches, view, key);
    if (key.size() > PZWebHostSearchRows::kMaxKey) {
        // Answered as found with no binders, so the view sees an empty page and not a failed
        // request.
        QMetaObject::invokeMethod(
            view, [this, id, key] { answer(PZWebHostProtocol::SearchBindersFound{id, key, true, 0, {}}); }, Qt::QueuedConnection);
        return;
    }
    m_send(PZWebHostProtocol::SearchBinders{id, key, start, size});
}

void PZWebHostSearchForwarder::forwardBinderSearchIn(PZGlobalSearchResultViewController* view, const QString& boardId,
                                                     const QString& key)
{
    if (!view || boardId.isEmpty())
        return;
    const qint64 id = ask(m_searchesIn, view, key, boardId);
    if (key.size() > PZWebHostSearchRows::kMaxKey) {
        QMetaObject::invokeMethod(
            view, [this, id, key] { answer(PZWebHostProtocol::SearchInBinderFound{id, key, false, {}, {}, {}, {}}); },
            Qt::QueuedConnection);
        return;
    }
    m_send(PZWebHostProtocol::SearchInBinder{id, key, boardId});
}

void PZWebHostSearchForwarder::answer(const PZWebHostProtocol::SearchInBinderFound& answer)
{
    // The binder is the one asked about, whatever the answer names.
    const QString boardId = m_searchesIn.value(answer.id).boardId;
    // Erases the question, which is why its binder id had to be read out before this.
    PZGlobalSearchResultViewController* view = askerOf(m_searchesIn, answer.id, answer.key);
    if (!view)
        return;
    view->showForwardedBinderMatches(boardId, answer.key, answer.found,
                                     answer.found ? PZWebHostSearchRows::readBinderMatches(boardId, answer.feeds, answer.pages,
                                                                                           answer.todos, answer.members)
                                                  : PZGlobalSearchBinderMatches());
}

void PZWebHostSearchForwarder::answer(const PZWebHostProtocol::SearchMatched& answer)
{
    PZGlobalSearchResultViewController* view = askerOf(m_matches, answer.id, answer.key, answer.more);
    if (!view) {
        // Rows gathered for a question that nobody waits for any more are let go here.
        m_partial.remove(answer.id);
        return;
    }
    // Each message's rows and pictures are read within its own bounds, then added up to the answer's.
    PZGlobalSearchMatches& matches = m_partial[answer.id];
    // Rows beyond kMaxAnswerRows are dropped, while the remaining messages are still read so that
    // the answer comes to its end.
    auto add = [](auto& into, const auto& rows) {
        for (qsizetype i = 0; i < rows.size() && into.size() < PZWebHostSearchRows::kMaxAnswerRows; ++i)
            into.append(rows.at(i));
    };
    add(matches.contacts, PZWebHostSearchRows::readContacts(answer.contacts));
    add(matches.groups, PZWebHostSearchRows::readGroups(answer.groups));
    add(matches.binders, PZWebHostSearchRows::readBinders(answer.binders));
    // The bound is tested before a message's pictures go in, so the last message let in may carry
    // the total past it by its own pictures. The same holds for covers and members below.
    if (matches.contactPictures.size() < PZWebHostSearchRows::kMaxAnswerPicturesInAll)
        matches.contactPictures.insert(PZWebHostSearchRows::readContactPictures(answer.contacts));
    if (matches.binderPictures.size() < PZWebHostSearchRows::kMaxAnswerPicturesInAll)
        matches.binderPictures.insert(PZWebHostSearchRows::readBinderPictures(answer.binders));
    if (matches.binderMembers.size() < PZWebHostSearchRows::kMaxAnswerPicturesInAll)
        matches.binderMembers.insert(PZWebHostSearchRows::readBinderMembers(answer.binders));
    if (answer.more)
        return;
    // Taken out of m_partial before the view is called: a new search started from within the view
    // clears old entries there and would otherwise pull these rows away.
    const PZGlobalSearchMatches whole = m_partial.take(answer.id);
    view->showForwardedMatches(answer.key, whole);
}

void PZWebHostSearchForwarder::answer(const PZWebHostProtocol::SearchBindersFound& answer)
{
    PZGlobalSearchResultViewController* view = askerOf(m_binderSearches, answer.id, answer.key);
    if (!view)
        return;
    if (!answer.found) {
        // The answer carries only a code, so the view gets no message text.
        view->onBoardSearchRequestFailed(answer.code, QString(), answer.key);
        return;
    }
    QList<CUserBoardPtr> boards;
    // Only the board is passed on; readBinders has already made the shown name the board's own.
    for (const PZGlobalSearchResultRules::NamedBinder& binder : PZWebHostSearchRows::readBinders(answer.binders))
        boards.append(binder.board);
    // Pictures go first, so the view already holds them when the boards arrive.
    view->addForwardedBinderPictures(PZWebHostSearchRows::readBinderPictures(answer.binders),
                                     PZWebHostSearchRows::readBinderMembers(answer.binders));
    view->onBoardSearchRequestSuccess(boards, answer.key);
}
