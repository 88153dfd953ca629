/*
 * Keeps a section's rows as either finished entries or positions in a binder index, and turns a
 * position into an item when at() first asks for it. appendBinders() lists positions and tracks
 * whether they still ascend; rowOfBinder() relies on that to search by halves and otherwise walks
 * the rows.
 */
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
        // A section's first row carries its title link, which has to be added here because the
        // item did not exist when the row was listed.
        if (r.binder == m_firstBinder)
            item->sectionItem = m_section;
        // Only `made` changes: the row keeps its position, so rowOfPosition() still finds it.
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
    // The -1 marks an entry without a place in the index; the searches by position step over it.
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
    // One index per section: rows listed from an older one are made now, and no longer stand by their place in it.
    if (m_binders && m_binders != binders) {
        for (qsizetype row = 0; row < size(); ++row) {
            at(row);
            m_rows[size_t(row)].binder = -1;
        }
    }
    // The last row listed from the index decides whether the new ones continue its order: after 2
    // and 5, a batch starting at 7 keeps it, one starting at 4 loses it until clear().
    for (qsizetype row = size() - 1; row >= 0; --row) {
        if (const qint32 last = m_rows[size_t(row)].binder; last >= 0) {
            m_inIndexOrder = m_inIndexOrder && last < positions.front();
            break;
        }
    }
    // With less_equal, equal neighbours count as unsorted too, so 3, 3 fails and only strictly
    // rising positions pass.
    m_inIndexOrder = m_inIndexOrder && std::is_sorted(positions.begin(), positions.end(), std::less_equal<qint32>());
    if (m_rows.empty()) {
        m_firstBinder = positions.front();
        m_section = section;
    } else if (m_binders != binders) {
        // The old number would point at a different binder in the new index and give that one the
        // section's title.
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

// Counts entries handed in made as well as binders made on request.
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

qsizetype PZGlobalSearchResultRows::rowOfPosition(qint32 position) const
{
    // The first row from `row` on that was listed from the index, `end` when none.
    auto listed = [this](qsizetype row, qsizetype end) {
        while (row < end && m_rows[size_t(row)].binder < 0)
            ++row;
        return row;
    };
    qsizetype low = 0;
    qsizetype high = size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        // The middle row may have no position, so the next one that has stands in for it. With
        // positions 2, none, none, 8 and 8 wanted, the middle is row 2 and row 3 answers. If none
        // follows before `high`, that whole half is ruled out.
        const qsizetype row = listed(middle, high);
        if (row == high) {
            high = middle;
            continue;
        }
        const qint32 at = m_rows[size_t(row)].binder;
        if (at == position)
            return row;
        if (at < position)
            low = row + 1;
        else
            high = middle;
    }
    return -1;
}

qsizetype PZGlobalSearchResultRows::rowOfBinder(const QString& boardId) const
{
    if (m_binders && m_inIndexOrder) {
        const qint32 position = m_binders->positionOf(boardId);
        const qsizetype row = position < 0 ? -1 : rowOfPosition(position);
        if (row >= 0)
            return row;
        // Else only a row handed in made can hold it.
        for (qsizetype other = size() - 1; other >= 0; --other) {
            const Row& r = m_rows[size_t(other)];
            // Rows with a position were ruled out by the search above, whether made or not.
            if (r.binder >= 0)
                continue;
            const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(r.made);
            const auto board = item && !item->isSubItem ? item->object<CUserBoard>() : nullptr;
            if (board && board->getBoardId() == boardId)
                return other;
        }
        return -1;
    }
    // Without the order each row is checked, from the end. Unmade rows are compared through the
    // index, so looking for a binder makes no items.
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
