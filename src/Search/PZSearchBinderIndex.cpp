#include "Search/PZSearchBinderIndex.h"

#include "Helpers/Categories/CUserBoardExtension.h"
#include "SDK/CUserBoard.h"

#include <algorithm>

namespace Rules = PZGlobalSearchResultRules;

void PZSearchBinderIndex::update(quint64 revision, const std::function<QList<CUserBoardPtr>()>& boards)
{
    if (m_revision == revision)
        return;
    m_revision = revision;
    const QList<CUserBoardPtr> all = boards();
    auto made = std::make_shared<Binders>();
    made->reserve(size_t(all.size()));
    for (const CUserBoardPtr& board : all) {
        QString name = CUserBoardExtension::displayName(board);
        QString folded = Rules::KeyMatch::foldText(name);
        made->push_back({Rules::binderTime(board), std::move(name), std::move(folded), board});
    }
    // Sorted once: the matches of any key then come out in order.
    std::stable_sort(made->begin(), made->end(), [](const Binder& l, const Binder& r) {
        return Rules::binderComesBefore(l.time, l.name, r.time, r.name);
    });
    m_binders = std::move(made);
}

void PZSearchBinderIndex::clear()
{
    m_revision.reset();
    m_binders = std::make_shared<const Binders>();
}

std::vector<qint32> PZSearchBinderIndex::matchingPositions(const QString& key) const
{
    std::vector<qint32> out;
    const Rules::KeyMatch match(key);
    const Binders& all = *m_binders;
    for (size_t i = 0; i < all.size(); ++i) {
        if (match.matchesFolded(all[i].folded))
            out.push_back(qint32(i));
    }
    return out;
}

QList<Rules::NamedBinder> PZSearchBinderIndex::matching(const QString& key) const
{
    QList<Rules::NamedBinder> out;
    forEachMatching(key, [&out](const CUserBoardPtr& board, const QString& name) { out.append({board, name}); });
    return out;
}
