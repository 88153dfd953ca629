/*
 * Maps between the flat rows of a table and section/row paths. m_contents holds an entry per flat
 * row, a header followed by its section's data rows if expanded; m_sections holds the same header
 * objects in order, each knowing its flat row. Inserting, deleting, expanding and collapsing edit
 * m_contents and then shift the index of later sections, as the lookups rely on the two staying in
 * step. These edits return the first row and the count touched, or an empty Change when refused.
 */
#include "Helpers/Views/PZSectionTableLayout.h"

#include <algorithm>

namespace {

PZSectionTableLayout::Entry dataEntryFor(const std::shared_ptr<PZSTSectionEntity>& section)
{
    auto data = PZSTDataEntity::dataEntity();
    data->sectionEntity = section;
    return {nullptr, data};
}

}  // namespace

// Two expanded sections of 2 and 3 rows put the headers at 0 and 3, with 7 flat rows in all. A
// missing callback means no rows, or collapsed; a negative row count means none.
void PZSectionTableLayout::reload(qint64 sectionCount, const std::function<qint64(qint64)>& rowsInSection,
                                  const std::function<bool(qint64)>& isExpandInSection)
{
    m_contents.clear();
    m_sections.clear();
    for (qint64 s = 0; s < sectionCount; ++s) {
        auto section = PZSTSectionEntity::sectionEntity();
        // Taken before the header is added, so the count is the header's own row.
        section->index = rowCount();
        m_sections.push_back(section);
        const qint64 rows = rowsInSection ? rowsInSection(s) : 0;
        section->isExpand = isExpandInSection && isExpandInSection(s);
        m_contents.push_back({section, nullptr});
        if (section->isExpand) {
            // A data entry only names its section: the rows of one share it.
            const Entry entry = dataEntryFor(section);
            m_contents.insert(m_contents.end(), size_t(std::max<qint64>(0, rows)), entry);
        }
    }
}

bool PZSectionTableLayout::isHeaderRow(qint64 row) const
{
    return row >= 0 && row < rowCount() && m_contents[size_t(row)].isHeader();
}

bool PZSectionTableLayout::isExpandForSection(qint64 section) const
{
    return section >= 0 && section < sectionsCount() && m_sections[size_t(section)]->isExpand;
}

// No range check here: callers make sure the section exists.
qint64 PZSectionTableLayout::sectionEnd(qint64 section) const
{
    return section + 1 < sectionsCount() ? m_sections[size_t(section + 1)]->index : rowCount();
}

qint64 PZSectionTableLayout::presentRowsInSection(qint64 section) const
{
    if (section < 0 || section >= sectionsCount())
        return 0;
    return sectionEnd(section) - m_sections[size_t(section)]->index - 1;
}

qint64 PZSectionTableLayout::sectionForRow(qint64 row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    const Entry& entry = m_contents[size_t(row)];
    // Matched by pointer: data entries share the very object kept in m_sections.
    const auto& wanted = entry.isHeader() ? entry.header : entry.data->sectionEntity;
    const auto it = std::find(m_sections.begin(), m_sections.end(), wanted);
    return it == m_sections.end() ? -1 : qint64(it - m_sections.begin());
}

qint64 PZSectionTableLayout::relativeRowForRowInSection(qint64 row, qint64 section) const
{
    if (section < 0 || section >= sectionsCount() || row < 0 || row >= rowCount())
        return -1;
    const qint64 header = m_sections[size_t(section)]->index;
    // A header and its first data row both give 0, which clickedPathForRow() relies on.
    return row > header ? row - header - 1 : 0;
}

// The path's row has no upper check, so one past the last row gives the place to append. With
// sections of 2 and 3 rows, row 1 of section 1 is 1 + 3 + 1 = 5.
qint64 PZSectionTableLayout::rowForIndexPath(const IndexPath& path) const
{
    if (path.section() < 0 || path.section() >= sectionsCount())
        return -1;
    return path.row() + m_sections[size_t(path.section())]->index + 1;
}

std::optional<IndexPath> PZSectionTableLayout::indexPathForRow(qint64 row) const
{
    const qint64 section = sectionForRow(row);
    const qint64 relative = relativeRowForRowInSection(row, section);
    if (section == -1 || relative == -1)
        return std::nullopt;
    return IndexPath::indexPathForRowInSection(relative, section);
}

std::optional<IndexPath> PZSectionTableLayout::clickedPathForRow(qint64 row) const
{
    // Row 0, the first section's header, gives no path either.
    if (row <= 0)
        return std::nullopt;
    const std::optional<IndexPath> path = indexPathForRow(row);
    if (!path)
        return std::nullopt;
    // A header stands for its first data row; without one there is nothing to report.
    if (isHeaderRow(row) && presentRowsInSection(path->section()) == 0)
        return std::nullopt;
    return path;
}

void PZSectionTableLayout::updateSectionIndex(qint64 section, qint64 delta)
{
    // The section's own header stays put, as rows change below it.
    for (qint64 s = section + 1; s < sectionsCount(); ++s)
        m_sections[size_t(s)]->index += delta;
}

PZSectionTableLayout::Change PZSectionTableLayout::insertRowAtIndexPath(const IndexPath& path)
{
    const qint64 row = rowForIndexPath(path);
    if (row <= 0)
        return {};
    // Past the section's present rows the entry would land in the next section.
    if (path.row() < 0 || path.row() > presentRowsInSection(path.section()))
        return {};
    m_contents.insert(m_contents.begin() + row, dataEntryFor(m_sections[size_t(path.section())]));
    updateSectionIndex(path.section(), 1);
    return {row, 1};
}

// With sections of 2 and 3 rows, asking for 5 rows from row 1 of the first gives flat row 2 and
// min(5, 3 - 2) = 1; the next header moves from 3 to 2.
PZSectionTableLayout::Change PZSectionTableLayout::deleteRowsAtIndexPath(const IndexPath& path, qint64 number)
{
    const qint64 row = rowForIndexPath(path);
    if (row < 0 || path.row() < 0 || number <= 0)
        return {};
    // Never more than the section holds from the path on: the rest would be
    // the next sections' headers.
    const qint64 count = std::min(number, sectionEnd(path.section()) - row);
    if (count <= 0)
        return {};
    m_contents.erase(m_contents.begin() + row, m_contents.begin() + row + count);
    updateSectionIndex(path.section(), -count);
    return {row, count};
}

// rowsNow matters just when expanding. A section already in the wanted state yields an empty
// Change; expanding one without rows still marks it expanded and returns a count of 0.
PZSectionTableLayout::Change PZSectionTableLayout::expandSection(qint64 section, bool expand, qint64 rowsNow)
{
    if (section < 0 || section >= sectionsCount())
        return {};
    PZSTSectionEntity& entity = *m_sections[size_t(section)];
    const qint64 first = entity.index + 1;
    if (!expand && entity.isExpand) {
        // Derived from the next header's index or the row count, so it must be read before the
        // erase and the shift.
        const qint64 count = presentRowsInSection(section);
        m_contents.erase(m_contents.begin() + first, m_contents.begin() + first + count);
        updateSectionIndex(section, -count);
        entity.isExpand = false;
        return {first, count};
    }
    if (expand && !entity.isExpand) {
        const qint64 count = std::max<qint64>(0, rowsNow);
        std::vector<Entry> added;
        for (qint64 i = 0; i < count; ++i)
            added.push_back(dataEntryFor(m_sections[size_t(section)]));
        m_contents.insert(m_contents.begin() + first, added.begin(), added.end());
        updateSectionIndex(section, count);
        entity.isExpand = true;
        return {first, count};
    }
    return {};
}
