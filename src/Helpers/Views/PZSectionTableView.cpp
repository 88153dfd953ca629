/*
 * Feeds a flat table from sectioned data. The view is its own table data source, delegate and
 * extended delegate: each question about a flat row goes to m_layout, becomes a section and
 * relative row, and is passed on to the section data source or delegate. Structural edits run the
 * other way: the layout changes first and returns the affected run of rows, then the table is told
 * about that run. The row count comes from the layout, so a new data source or changed data shows
 * only after reloadAllData or a matching insert, delete or expand call.
 */
#include "Helpers/Views/PZSectionTableView.h"

#include <algorithm>

// The table interfaces are inherited privately, so the view has to register itself from inside.
// The double action receives no row, so its handler reads clickedRow() instead.
PZSectionTableView::PZSectionTableView(QWidget* parent)
    : PZTableView(parent)
{
    setDataSource(this);
    setDelegate(this);
    setExtendedDelegate(this);
    setDoubleAction([this](TableView*) { doubleClickTableView(); });
}

// Rebuilds the flat list before reloadData, because the table's questions are answered from that
// list. Without a data source the list becomes empty; the empty callbacks go with a section count
// of 0.
void PZSectionTableView::reloadAllData()
{
    if (!m_sectionDataSource) {
        m_layout.reload(0, {}, {});
    } else {
        m_layout.reload(
            m_sectionDataSource->numberOfSectionsInTableView(this),
            [this](qint64 s) { return m_sectionDataSource->tableViewNumberOfRowsInSection(this, s); },
            [this](qint64 s) { return m_sectionDataSource->tableViewIsExpandInSection(this, s); });
    }
    reloadData();
}

// A path with no row in the flat list, such as one in a collapsed section, gives -1 and is
// ignored.
void PZSectionTableView::reloadRowAtIndexPath(const IndexPath& path)
{
    const qint64 row = m_layout.rowForIndexPath(path);
    if (row >= 0)
        reloadDataForRows({row});
}

void PZSectionTableView::selectRowAtIndexPath(const IndexPath& path)
{
    const qint64 row = m_layout.rowForIndexPath(path);
    if (row >= 0)
        selectRow(row);
}

void PZSectionTableView::reloadDataForSection(qint64 section)
{
    if (section < 0 || section >= sectionsCount())
        return;
    QList<qint64> rows;
    for (qint64 row = 0; row < m_layout.rowCount(); ++row) {
        if (!m_layout.isHeaderRow(row))
            rows << row;
    }
    reloadDataForRows(rows);
}

// Paths are applied one by one, so each is resolved against the list as the earlier inserts left
// it. The layout is updated before insertRows, so whatever the table asks meanwhile already counts
// the new row.
void PZSectionTableView::insertRowsAtIndexPaths(const QList<IndexPath>& paths, int animation)
{
    for (const IndexPath& path : paths) {
        const PZSectionTableLayout::Change change = m_layout.insertRowAtIndexPath(path);
        if (!change.isEmpty())
            insertRows(change.row, change.count, animation);
    }
}

// The layout may remove fewer rows than asked, since it stops at the section's end; the table is
// therefore given the returned run, not `number`.
void PZSectionTableView::deleteRowsAtIndexPath(const IndexPath& path, qint64 number, int animation)
{
    const PZSectionTableLayout::Change change = m_layout.deleteRowsAtIndexPath(path, number);
    if (!change.isEmpty())
        removeRows(change.row, change.count, animation);
}

void PZSectionTableView::expandSection(qint64 section, bool expand)
{
    if (section < 0 || section >= sectionsCount())
        return;
    // The count is taken fresh from the data source, since a collapsed section holds no data
    // entries in the flat list to count.
    const qint64 rowsNow = m_sectionDataSource ? m_sectionDataSource->tableViewNumberOfRowsInSection(this, section) : 0;
    // Read before the layout changes the state: a Change holds only a position and a count, so
    // this flag alone tells whether its rows came or went.
    const bool wasExpanded = m_layout.isExpandForSection(section);
    const PZSectionTableLayout::Change change = m_layout.expandSection(section, expand, rowsNow);
    if (change.isEmpty())
        return;
    if (wasExpanded)
        removeRows(change.row, change.count, AnimationNone);
    else
        insertRows(change.row, change.count, AnimationNone);
}

std::optional<IndexPath> PZSectionTableView::indexPathForView(const QWidget* view) const
{
    const qint64 row = rowForView(view);
    return row < 0 ? std::nullopt : m_layout.indexPathForRow(row);
}

std::optional<IndexPath> PZSectionTableView::indexPathForAtPoint(const QPoint& contentPoint) const
{
    const qint64 row = rowAtPoint(contentPoint);
    return row < 0 ? std::nullopt : m_layout.indexPathForRow(row);
}

TableRowView* PZSectionTableView::rowViewAtPoth(const IndexPath& path, bool makeIfNecessary)
{
    return rowViewAtRow(m_layout.rowForIndexPath(path), makeIfNecessary);
}

// The section entity's index serves as the header's row in the flat list, and the view is looked
// up in column 0.
QWidget* PZSectionTableView::sectionViewAtIndex(qint64 section, bool makeIfNecessary)
{
    if (section < 0 || section >= sectionsCount())
        return nullptr;
    return viewAtColumnRow(0, m_layout.sectionsArray()[size_t(section)]->index, makeIfNecessary);
}

qint64 PZSectionTableView::numberOfRowsInTableView(TableView*)
{
    return m_layout.rowCount();
}

QWidget* PZSectionTableView::tableViewViewForTableColumnRow(TableView*, int, qint64 row)
{
    const qint64 section = m_layout.sectionForRow(row);
    if (section < 0 || !m_sectionDataSource)
        return nullptr;
    if (m_layout.isHeaderRow(row))
        return m_sectionDataSource->tableViewViewForSection(this, section);
    return m_sectionDataSource->tableViewViewForRowInSection(this, m_layout.relativeRowForRowInSection(row, section),
                                                             section);
}

// Null leaves the default row view in place; headers always take this way.
TableRowView* PZSectionTableView::tableViewRowViewForRow(TableView*, qint64 row)
{
    const qint64 section = m_layout.sectionForRow(row);
    if (section < 0 || m_layout.isHeaderRow(row) || !m_sectionDataSource)
        return nullptr;
    return m_sectionDataSource->tableViewRowViewForRowInSection(this, m_layout.relativeRowForRowInSection(row, section),
                                                                section);
}

double PZSectionTableView::tableViewHeightOfRow(TableView*, qint64 row)
{
    const qint64 section = m_layout.sectionForRow(row);
    if (section < 0 || !m_sectionDelegate)
        return 0;
    if (m_layout.isHeaderRow(row))
        return m_sectionDelegate->tableViewHeightForHeaderInSection(this, section);
    return m_sectionDelegate->tableViewHeightOfRowInSection(this, m_layout.relativeRowForRowInSection(row, section),
                                                            section);
}

bool PZSectionTableView::tableViewIsGroupRow(TableView*, qint64 row)
{
    return m_layout.isHeaderRow(row);
}

// Lets the table ask one height for a run of like rows. Headers, and rows without a delegate,
// count as runs of 1.
qint64 PZSectionTableView::tableViewRowsLikeRow(TableView*, qint64 row)
{
    const qint64 section = m_layout.sectionForRow(row);
    if (section < 0 || m_layout.isHeaderRow(row) || !m_sectionDelegate)
        return 1;
    const qint64 relative = m_layout.relativeRowForRowInSection(row, section);
    // Never past the section's last row: the next header is a row of its own.
    const qint64 left = m_layout.presentRowsInSection(section) - relative;
    // With 3 rows present and relative row 1, `left` is 2: an answer of 10 becomes 2, an answer of
    // 0 becomes 1. The inner max keeps the upper bound at 1 or more, as std::clamp is undefined
    // when its bounds cross.
    return std::clamp<qint64>(m_sectionDelegate->tableViewRowsOfSameHeightInSection(this, relative, section), 1,
                              std::max<qint64>(1, left));
}

// Headers are refused before the delegate is asked, because indexPathForRow would give them
// [section, 0], the same path as the first data row. Without a delegate every data row may be
// selected.
bool PZSectionTableView::tableViewShouldSelectRow(TableView*, qint64 row)
{
    if (m_layout.isHeaderRow(row))
        return false;
    if (!m_sectionDelegate)
        return true;
    const std::optional<IndexPath> path = m_layout.indexPathForRow(row);
    if (!path)
        return false;
    // Asked before the redraw below, so a refused selection repaints nothing. The test for a
    // selected row above 0 leaves out row 0, which has no row over it.
    const bool should = m_sectionDelegate->tableViewShouldSelectAtIndexPath(this, *path);
    // The row above the old selection draws its separator again.
    if (should && selectedRow() > 0) {
        if (TableRowView* above = rowViewAtRow(selectedRow() - 1, true))
            above->update();
    }
    return should;
}

// Called by PZTableView on mouse release with the row that was pressed. The layout decides whether
// that row yields a path to report.
void PZSectionTableView::tableViewDidClickedRow(PZTableView*, qint64 row)
{
    const std::optional<IndexPath> path = m_layout.clickedPathForRow(row);
    if (path && m_sectionDelegate)
        m_sectionDelegate->tableViewDidSelectedAtPath(this, *path);
}

void PZSectionTableView::doubleClickTableView()
{
    const std::optional<IndexPath> path = m_layout.clickedPathForRow(clickedRow());
    if (path && m_sectionDelegate)
        m_sectionDelegate->tableViewDoubleClickAtPath(this, *path);
}
