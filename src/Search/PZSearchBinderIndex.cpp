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
    m_entries.clear();
    const QList<CUserBoardPtr> all = boards();
    m_entries.reserve(size_t(all.size()));
    for (const CUserBoardPtr& board : all) {
        QString name = CUserBoardExtension::displayName(board);
        QString folded = Rules::KeyMatch::foldText(name);
        m_entries.push_back({Rules::binderTime(board), std::move(name), std::move(folded), board});
    }
    // Sorted once: the matches of any key then come out in order.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& l, const Entry& r) {
        return Rules::binderComesBefore(l.time, l.name, r.time, r.name);
    });
}

void PZSearchBinderIndex::clear()
{
    m_revision.reset();
    m_entries.clear();
}

QList<Rules::NamedBinder> PZSearchBinderIndex::matching(const QString& key) const
{
    QList<Rules::NamedBinder> out;
    forEachMatching(key, [&out](const CUserBoardPtr& board, const QString& name) { out.append({board, name}); });
    return out;
}
