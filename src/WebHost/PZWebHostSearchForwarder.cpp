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
        if (!it->view || (it->view == view && it->boardId == boardId))
            it = asked.erase(it);
        else
            ++it;
    }
    const qint64 id = m_nextId++;
    asked.insert(id, {view, key, boardId});
    return id;
}

PZGlobalSearchResultViewController* PZWebHostSearchForwarder::askerOf(QHash<qint64, Asked>& asked, qint64 id, const QString& key)
{
    const auto it = asked.constFind(id);
    if (it == asked.cend() || it->key != key)
        return nullptr;
    PZGlobalSearchResultViewController* view = it->view;
    asked.erase(it);
    return view;
}

void PZWebHostSearchForwarder::forwardMatch(PZGlobalSearchResultViewController* view, const QString& key)
{
    if (!view)
        return;
    const qint64 id = ask(m_matches, view, key);
    m_send(QStringLiteral("searchMatch"), {id, key.left(PZWebHostSearchRows::kMaxKey)});
}

void PZWebHostSearchForwarder::forwardBinderSearch(PZGlobalSearchResultViewController* view, const QString& key, qint32 start,
                                                   qint32 size)
{
    if (!view)
        return;
    const qint64 id = ask(m_binderSearches, view, key);
    m_send(QStringLiteral("searchBinders"), {id, key.left(PZWebHostSearchRows::kMaxKey), start, size});
}

void PZWebHostSearchForwarder::forwardBinderSearchIn(PZGlobalSearchResultViewController* view, const QString& boardId,
                                                     const QString& key)
{
    if (!view || boardId.isEmpty())
        return;
    const qint64 id = ask(m_searchesIn, view, key, boardId);
    m_send(QStringLiteral("searchInBinder"), {id, key.left(PZWebHostSearchRows::kMaxKey), boardId});
}

bool PZWebHostSearchForwarder::take(const PZWebHostMessage::Message& message)
{
    const QVariantList& args = message.args;
    if (message.name == QLatin1String("searchInBinderFound")) {
        const QString key = args.value(1).toString();
        const qint64 id = args.value(0).toLongLong();
        // The binder is the one asked about, whatever the answer names.
        const QString boardId = m_searchesIn.value(id).boardId;
        PZGlobalSearchResultViewController* view = askerOf(m_searchesIn, id, key);
        if (!view)
            return true;
        const bool found = args.value(2).toBool();
        view->showForwardedBinderMatches(boardId, key, found,
                                         found ? PZWebHostSearchRows::readBinderMatches(boardId, args.value(3), args.value(4),
                                                                                        args.value(5), args.value(6))
                                               : PZGlobalSearchBinderMatches());
        return true;
    }
    if (message.name == QLatin1String("searchMatched")) {
        const QString key = args.value(1).toString();
        PZGlobalSearchResultViewController* view = askerOf(m_matches, args.value(0).toLongLong(), key);
        if (!view)
            return true;
        PZGlobalSearchMatches matches;
        matches.contacts = PZWebHostSearchRows::readContacts(args.value(2));
        matches.groups = PZWebHostSearchRows::readGroups(args.value(3));
        matches.binders = PZWebHostSearchRows::readBinders(args.value(4));
        matches.contactPictures = PZWebHostSearchRows::readContactPictures(args.value(2));
        matches.binderPictures = PZWebHostSearchRows::readBinderPictures(args.value(4));
        view->showForwardedMatches(key, matches);
        return true;
    }
    if (message.name == QLatin1String("searchBindersFound")) {
        const QString key = args.value(1).toString();
        PZGlobalSearchResultViewController* view = askerOf(m_binderSearches, args.value(0).toLongLong(), key);
        if (!view)
            return true;
        if (!args.value(2).toBool()) {
            view->onBoardSearchRequestFailed(args.value(3).toInt(), QString(), key);
            return true;
        }
        QList<CUserBoardPtr> boards;
        for (const PZGlobalSearchResultRules::NamedBinder& binder : PZWebHostSearchRows::readBinders(args.value(4)))
            boards.append(binder.board);
        view->addForwardedBinderPictures(PZWebHostSearchRows::readBinderPictures(args.value(4)));
        view->onBoardSearchRequestSuccess(boards, key);
        return true;
    }
    return false;
}
