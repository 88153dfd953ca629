/*
 * Turns each question of a result view's search source into a numbered message for the program and
 * leads the numbered answer back to that source's delegate. The forward methods record a question
 * through ask before they send it; the answer methods look it up through askerOf, which finds
 * nobody once the question was replaced or forgotten. A match answer may come in several messages,
 * gathered in m_partial under the question's number until the last one arrives.
 */
#include "WebHost/Host/PZWebHostSearchForwarder.h"

#include "Search/PZGlobalSearchResultRules.h"
#include "WebHost/PZWebHostSearchRows.h"
#include "WebHost/Host/PZWebHostSearchSource.h"

namespace Rules = PZGlobalSearchResultRules;

PZWebHostSearchForwarder::PZWebHostSearchForwarder(Send send)
    : m_send(std::move(send))
{
}

PZWebHostSearchForwarder::~PZWebHostSearchForwarder()
{
    // Sources belong to whoever asked for them and may outlive the forwarder; without this their
    // destructors would call forget on a dead object.
    for (const QPointer<PZWebHostSearchSource>& source : std::as_const(m_sources)) {
        if (source)
            source->forgetForwarder();
    }
}

std::unique_ptr<PZGlobalSearchSource> PZWebHostSearchForwarder::makeSearchSource()
{
    // Pruned at each new source, so the list does not grow with sources long gone.
    m_sources.removeIf([](const QPointer<PZWebHostSearchSource>& source) { return !source; });
    auto source = std::make_unique<PZWebHostSearchSource>(this);
    m_sources.append(source.get());
    return source;
}

qint64 PZWebHostSearchForwarder::ask(QHash<qint64, Asked>& asked, PZWebHostSearchSource* source, const QString& key,
                                     const QString& boardId)
{
    // The source's earlier question of this kind is answered no more, and sources gone are forgotten.
    for (auto it = asked.begin(); it != asked.end();) {
        // Matches and binder searches pass no board id, so a source has one open question in each;
        // in m_searchesIn it has one per binder. If "a" went out as 1 and "ab" as 2, question 1 is
        // erased here and its answer finds nobody.
        if (!it->source || (it->source == source && it->boardId == boardId))
            it = asked.erase(it);
        else
            ++it;
    }
    const qint64 id = m_nextId++;
    asked.insert(id, {source, key, boardId});
    return id;
}

PZWebHostSearchSource* PZWebHostSearchForwarder::askerOf(QHash<qint64, Asked>& asked, qint64 id, const QString& key, bool more)
{
    const auto it = asked.constFind(id);
    if (it == asked.cend() || it->key != key)
        return nullptr;
    PZWebHostSearchSource* source = it->source;
    // The last message closes the question, even when the source has no delegate to tell, so a
    // second answer under the same number finds nothing.
    if (!more)
        asked.erase(it);
    return source && source->delegate() ? source : nullptr;
}

void PZWebHostSearchForwarder::forget(PZWebHostSearchSource* source)
{
    for (QHash<qint64, Asked>* asked : {&m_matches, &m_binderSearches, &m_searchesIn})
        asked->removeIf([source](const auto& it) { return !it.value().source || it.value().source == source; });
    // Must follow the removal above: a partial answer stays only while its number is still in
    // m_matches.
    m_partial.removeIf([this](const auto& it) { return !m_matches.contains(it.key()); });
}

void PZWebHostSearchForwarder::forwardMatch(PZWebHostSearchSource* source, const QString& key)
{
    if (!source)
        return;
    const qint64 id = ask(m_matches, source, key);
    // What was asked before of this source is answered no more.
    m_partial.removeIf([this](const auto& it) { return !m_matches.contains(it.key()); });
    if (key.size() > PZWebHostSearchRows::kMaxKey) {
        // Queued, so the source hears back after its own call has returned, and not at all if it
        // is destroyed first. The question is already recorded, so this passes the same checks as
        // an answer of the program's and is dropped if a newer key came meanwhile.
        QMetaObject::invokeMethod(
            source, [this, id, key] { answer(PZWebHostProtocol::SearchMatched{id, key}); }, Qt::QueuedConnection);
        return;
    }
    m_send(PZWebHostProtocol::SearchMatch{id, key});
}

void PZWebHostSearchForwarder::forwardBinderSearch(PZWebHostSearchSource* source, const QString& key, qint32 start, qint32 size)
{
    if (!source)
        return;
    const qint64 id = ask(m_binderSearches, source, key);
    if (key.size() > PZWebHostSearchRows::kMaxKey) {
        // Marked as found with no rows, so the delegate gets an empty page and not a failure.
        QMetaObject::invokeMethod(
            source, [this, id, key] { answer(PZWebHostProtocol::SearchBindersFound{id, key, true, 0, {}}); },
            Qt::QueuedConnection);
        return;
    }
    m_send(PZWebHostProtocol::SearchBinders{id, key, start, size});
}

void PZWebHostSearchForwarder::forwardBinderSearchIn(PZWebHostSearchSource* source, const QString& boardId, const QString& key)
{
    // Without a board id nothing is asked, and no answer follows.
    if (!source || boardId.isEmpty())
        return;
    const qint64 id = ask(m_searchesIn, source, key, boardId);
    if (key.size() > PZWebHostSearchRows::kMaxKey) {
        QMetaObject::invokeMethod(
            source, [this, id, key] { answer(PZWebHostProtocol::SearchInBinderFound{id, key, false, {}, {}, {}, {}}); },
            Qt::QueuedConnection);
        return;
    }
    m_send(PZWebHostProtocol::SearchInBinder{id, key, boardId});
}

void PZWebHostSearchForwarder::answer(const PZWebHostProtocol::SearchInBinderFound& answer)
{
    // The binder is the one asked about, whatever the answer names.
    const QString boardId = m_searchesIn.value(answer.id).boardId;
    // Only after the board id was copied: askerOf erases the entry that holds it.
    PZWebHostSearchSource* source = askerOf(m_searchesIn, answer.id, answer.key);
    if (!source)
        return;
    source->delegate()->searchSourceFoundInBinder(
        boardId, answer.key, answer.found,
        answer.found ? PZWebHostSearchRows::readBinderMatches(boardId, answer.feeds, answer.pages, answer.todos, answer.members)
                     : PZGlobalSearchBinderMatches());
}

void PZWebHostSearchForwarder::answer(const PZWebHostProtocol::SearchMatched& answer)
{
    PZWebHostSearchSource* source = askerOf(m_matches, answer.id, answer.key, answer.more);
    if (!source) {
        m_partial.remove(answer.id);
        return;
    }
    // Each message's rows and pictures are read within its own bounds, then added up to the answer's.
    Partial& matches = m_partial[answer.id];
    // The limit holds for the sum over all messages, for each list apart; rows past it are dropped
    // and the earlier ones stay.
    auto add = [](auto& into, const auto& rows) {
        for (qsizetype i = 0; i < rows.size() && into.size() < PZWebHostSearchRows::kMaxAnswerRows; ++i)
            into.append(rows.at(i));
    };
    add(matches.contacts, PZWebHostSearchRows::readContacts(answer.contacts));
    add(matches.groups, PZWebHostSearchRows::readGroups(answer.groups));
    add(matches.binders, PZWebHostSearchRows::readBinders(answer.binders));
    // Tested before a message's pictures are merged, not for each picture, so the total can pass
    // the limit by what one message brings. A later picture for the same key replaces the earlier
    // one.
    if (matches.contactPictures.size() < PZWebHostSearchRows::kMaxAnswerPicturesInAll)
        matches.contactPictures.insert(PZWebHostSearchRows::readContactPictures(answer.contacts));
    if (matches.binderPictures.size() < PZWebHostSearchRows::kMaxAnswerPicturesInAll)
        matches.binderPictures.insert(PZWebHostSearchRows::readBinderPictures(answer.binders));
    if (matches.binderMembers.size() < PZWebHostSearchRows::kMaxAnswerPicturesInAll)
        matches.binderMembers.insert(PZWebHostSearchRows::readBinderMembers(answer.binders));
    if (answer.more)
        return;
    // Taken out before the delegate is called, so a new search started from the callback meets no
    // leftovers.
    const Partial whole = m_partial.take(answer.id);
    PZGlobalSearchMatches found;
    found.contacts = whole.contacts;
    found.groups = whole.groups;
    // The binders came in list order, each one matching.
    PZSearchBinderIndex::Binders binders;
    binders.reserve(whole.binders.size());
    for (const Rules::NamedBinder& binder : whole.binders) {
        // The size before the push is the index of the binder about to be added: three binders
        // give 0, 1 and 2.
        found.positions.push_back(qint32(binders.size()));
        binders.push_back({Rules::binderTime(binder.board), binder.name, Rules::KeyMatch::foldText(binder.name), binder.board});
    }
    found.binders = std::make_shared<const PZSearchBinderIndex::Binders>(std::move(binders));
    found.contactPictures = whole.contactPictures;
    found.binderPictures = whole.binderPictures;
    found.binderMembers = whole.binderMembers;
    source->delegate()->searchSourceMatched(answer.key, found);
}

void PZWebHostSearchForwarder::answer(const PZWebHostProtocol::SearchBindersFound& answer)
{
    PZWebHostSearchSource* source = askerOf(m_binderSearches, answer.id, answer.key);
    if (!source)
        return;
    if (!answer.found) {
        source->delegate()->searchSourceFailedBinders(answer.key, answer.code, QString());
        return;
    }
    PZGlobalSearchBinderPage page;
    for (const Rules::NamedBinder& binder : PZWebHostSearchRows::readBinders(answer.binders))
        page.boards.append(binder.board);
    page.binderPictures = PZWebHostSearchRows::readBinderPictures(answer.binders);
    page.binderMembers = PZWebHostSearchRows::readBinderMembers(answer.binders);
    source->delegate()->searchSourceFoundBinders(answer.key, page);
}
