#pragma once
// The flat list behind a sectioned table: for each section its header entry,
// then, when it is expanded, one entry per data row. Maps table rows to
// [section, row] paths and back, and applies inserts, deletes, expansion and
// collapse to the list. No widget involved.
#include "Helpers/Views/IndexPath.h"
#include "Helpers/Views/PZSTDataEntity.h"
#include "Helpers/Views/PZSTSectionEntity.h"

#include <functional>
#include <optional>
#include <vector>

class PZSectionTableLayout {
public:
    struct Entry {
        std::shared_ptr<PZSTSectionEntity> header;  // set for a header entry
        std::shared_ptr<PZSTDataEntity> data;       // set for a data entry
        bool isHeader() const { return bool(header); }
    };
    // A run of table rows that came or went.
    struct Change {
        qint64 row = -1;
        qint64 count = 0;
        bool isEmpty() const { return count <= 0; }
    };

    void reload(qint64 sectionCount, const std::function<qint64(qint64)>& rowsInSection,
                const std::function<bool(qint64)>& isExpandInSection);

    qint64 sectionsCount() const { return qint64(m_sections.size()); }
    qint64 rowCount() const { return qint64(m_contents.size()); }
    const std::vector<std::shared_ptr<PZSTSectionEntity>>& sectionsArray() const { return m_sections; }
    const std::vector<Entry>& contentsArray() const { return m_contents; }
    bool isHeaderRow(qint64 row) const;
    bool isExpandForSection(qint64 section) const;
    // Data rows of the section present in the flat list.
    qint64 presentRowsInSection(qint64 section) const;

    // -1 when nothing matches, as the table's own lookups.
    qint64 sectionForRow(qint64 row) const;
    qint64 relativeRowForRowInSection(qint64 row, qint64 section) const;
    qint64 rowForIndexPath(const IndexPath& path) const;
    // The path of a table row; a header gives [section, 0].
    std::optional<IndexPath> indexPathForRow(qint64 row) const;
    // The path a click (or double click) on a table row reports, if any.
    std::optional<IndexPath> clickedPathForRow(qint64 row) const;

    // One data row at the path: the table row it now takes, or an empty change.
    Change insertRowAtIndexPath(const IndexPath& path);
    // Up to `number` data rows from the path on, never past the section's end.
    Change deleteRowsAtIndexPath(const IndexPath& path, qint64 number);
    // `rowsNow` is the section's row count at the moment of the call.
    Change expandSection(qint64 section, bool expand, qint64 rowsNow);

private:
    void updateSectionIndex(qint64 section, qint64 delta);
    qint64 sectionEnd(qint64 section) const;

    std::vector<std::shared_ptr<PZSTSectionEntity>> m_sections;
    std::vector<Entry> m_contents;
};
