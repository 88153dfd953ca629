#include "Search/PZGlobalSearchResultRows.h"

#include "SDK/CUserBoard.h"
#include "Search/PZGlobalSearchResultItem.h"

#include <algorithm>

PZGlobalSearchResultEntryPtr PZGlobalSearchResultRows::at(qsizetype row) const
{
    const Row& r = m_rows.at(size_t(row));
    if (r.isLazy()) {
        const PZSearchBinderIndex::Binder& binder = (*m_binders)[size_t(r.binder)];
        auto item = PZGlobalSearchResultItem::resultItemWithBinder(binder.board, binder.name);
        if (r.binder == m_firstBinder)
            item->sectionItem = m_section;
        r.made = std::move(item);
    }
    return r.made;
}

PZGlobalSearchResultEntryPtr PZGlobalSearchResultRows::value(qsizetype row) const
{
    return row < 0 || row >= size() ? nullptr : at(row);
}

void PZGlobalSearchResultRows::insert(qsizetype row, const PZGlobalSearchResultEntryPtr& entry)
{
    m_rows.insert(m_rows.begin() + row, Row{entry, -1});
}

void PZGlobalSearchResultRows::remove(qsizetype row, qsizetype count)
{
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
}

void PZGlobalSearchResultRows::appendBinders(std::shared_ptr<const PZSearchBinderIndex::Binders> binders,
                                             const std::vector<qint32>& positions,
                                             const std::shared_ptr<PZGlobalSearchResultSectionItem>& section)
{
    if (positions.empty())
        return;
    // One index per section: rows listed from an older one are made now.
    if (m_binders && m_binders != binders) {
        for (qsizetype row = 0; row < size(); ++row)
            at(row);
    }
    if (m_rows.empty()) {
        m_firstBinder = positions.front();
        m_section = section;
    } else if (m_binders != binders) {
        m_firstBinder = -1;
    }
    m_binders = std::move(binders);
    m_rows.reserve(m_rows.size() + positions.size());
    for (const qint32 position : positions)
        m_rows.push_back({nullptr, position});
}

bool PZGlobalSearchResultRows::isMade(qsizetype row) const
{
    return row >= 0 && row < size() && !m_rows[size_t(row)].isLazy();
}

qsizetype PZGlobalSearchResultRows::madeCount() const
{
    return qsizetype(std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return bool(r.made); }));
}

qsizetype PZGlobalSearchResultRows::unmadeRunFrom(qsizetype row) const
{
    qsizetype end = std::max<qsizetype>(row, 0);
    while (end < size() && m_rows[size_t(end)].isLazy())
        ++end;
    return end - row;
}

qsizetype PZGlobalSearchResultRows::rowOfBinder(const QString& boardId) const
{
    for (qsizetype row = size() - 1; row >= 0; --row) {
        const Row& r = m_rows[size_t(row)];
        if (r.isLazy()) {
            if ((*m_binders)[size_t(r.binder)].board->getBoardId() == boardId)
                return row;
            continue;
        }
        const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(r.made);
        const auto board = item && !item->isSubItem ? item->object<CUserBoard>() : nullptr;
        if (board && board->getBoardId() == boardId)
            return row;
    }
    return -1;
}
