/*
 * Lays out rows of differing heights and gives views to those in sight. Changes to rows or heights
 * edit m_rows first and then call relayout, which recomputes the tops, sets the scroll range,
 * places existing views and lets updateVisibleRows ask the delegate for missing ones through
 * materialize. Named views of dropped rows wait in m_spare, where the delegate can fetch them
 * back, until settleSpares ends the pass. Slides are offsets on top of this layout: a timer
 * shrinks them to zero, and they find their row by id because indexes shift.
 */
#include "Helpers/Views/TableView.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

TableView::TableView(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_slideTimer(new QTimer(this))
{
    m_slideTimer->setInterval(15);
    connect(m_slideTimer, &QTimer::timeout, this, &TableView::stepSlides);
    // Slides measure their progress against this clock, so it runs from the start; the timer runs
    // just while something slides.
    m_clock.start();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
}

TableView::~TableView() = default;

void TableView::setRowHeight(double height)
{
    m_rowHeight = height;
    noteHeightOfRowsChanged();
}

void TableView::setSelectionHighlightStyle(int style)
{
    m_selectionHighlightStyle = style;
    for (Row& row : m_rows) {
        if (row.view)
            row.view->setSelectionHighlightStyle(style);
    }
}

TableView::Row TableView::makeRow(qint64 index)
{
    Row row;
    const double asked = m_delegate ? m_delegate->tableViewHeightOfRow(this, index) : -1;
    row.height = asked < 0 ? m_rowHeight : asked;
    row.group = m_delegate && m_delegate->tableViewIsGroupRow(this, index);
    return row;
}

void TableView::makeRows(qint64 first, qint64 end, std::vector<Row>& out)
{
    // The run length is clamped to 1 up to the rows left, so the loop moves on even if the
    // delegate answers 0 and cannot pass the end. With no delegate, one run covers all rows. The
    // copied row has no view yet, so no two rows share one.
    for (qint64 i = first; i < end;) {
        const Row row = makeRow(i);
        const qint64 like = m_delegate ? std::clamp<qint64>(m_delegate->tableViewRowsLikeRow(this, i), 1, end - i) : end - i;
        out.insert(out.end(), size_t(like), row);
        i += like;
    }
}

void TableView::dropRowView(Row& row)
{
    if (!row.view)
        return;
    retire(row.view);
    row.view.clear();
}

void TableView::retire(TableRowView* view)
{
    if (view->objectName().isEmpty()) {
        view->hide();
        view->deleteLater();
        return;
    }
    // Left shown until the rows are settled: a reload mostly takes it again.
    view->setSelected(false);
    // The view remains a child of the viewport, and its cell stays in it.
    m_spare.emplace_back(view);
}

void TableView::settleSpares()
{
    // Views destroyed elsewhere have become null; they go first because the loops below
    // dereference each entry.
    std::erase_if(m_spare, [](const QPointer<TableRowView>& view) { return !view; });
    for (const QPointer<TableRowView>& view : m_spare) {
        if (!view->isHidden())
            view->hide();
    }
    // New spares are added at the back, so the oldest go first: of 70, the first six are deleted.
    while (qsizetype(m_spare.size()) > kSpareRowViews) {
        m_spare.front()->deleteLater();
        m_spare.erase(m_spare.begin());
    }
}

// Searches from the newest spare back and takes the match off the list, so that it cannot be
// handed to two rows.
TableRowView* TableView::makeRowViewWithIdentifier(const QString& identifier)
{
    for (auto it = m_spare.rbegin(); it != m_spare.rend(); ++it) {
        if (*it && (*it)->objectName() == identifier) {
            TableRowView* view = *it;
            // A reverse iterator's base is one element past the one it refers to; stepping on once
            // first makes the base point at the match itself.
            m_spare.erase(std::next(it).base());
            return view;
        }
    }
    return nullptr;
}

QWidget* TableView::makeViewWithIdentifier(const QString& identifier)
{
    // When the delegate returns this same cell, setCellView finds nothing to change and the cell
    // is refilled in place.
    if (m_filling && m_filling->cellView() && m_filling->cellView()->objectName() == identifier)
        return m_filling->cellView();
    for (auto it = m_spare.rbegin(); it != m_spare.rend(); ++it) {
        if (*it && (*it)->cellView() && (*it)->cellView()->objectName() == identifier) {
            // The cell is taken out before the swap; setCellView on the spare would otherwise
            // delete it.
            QWidget* cell = (*it)->takeCellView();
            // The filling row's own cell waits in the spare view instead of going.
            if (m_filling && m_filling->cellView())
                (*it)->setCellView(m_filling->takeCellView());
            return cell;
        }
    }
    return nullptr;
}

void TableView::reloadData()
{
    // The views must reach m_spare before relayout, which asks the delegate for rows anew and can
    // then reuse them.
    for (Row& row : m_rows)
        dropRowView(row);
    // Slides under way end at their next step, as new rows carry slideId 0 and ids start at 1.
    m_rows.clear();
    const qint64 count = m_dataSource ? std::max<qint64>(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_rows.reserve(size_t(count));
    makeRows(0, count, m_rows);
    // The selection stays at its index if that row still exists; the delegate is not told when it
    // is cleared here.
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    relayout();
}

void TableView::reloadDataForRows(const QList<qint64>& rows)
{
    for (qint64 row : rows) {
        // A row without a view needs nothing now: materialize asks for its cell when the view is
        // made.
        if (row < 0 || row >= numberOfRows() || !m_rows[size_t(row)].view)
            continue;
        TableRowView* view = m_rows[size_t(row)].view;
        // Set just while the delegate is asked, so that makeViewWithIdentifier can offer this
        // row's present cell first.
        m_filling = view;
        QWidget* cell = m_delegate ? m_delegate->tableViewViewForTableColumnRow(this, 0, row) : nullptr;
        m_filling.clear();
        view->setCellView(cell);
    }
}

// Updates heights in place, one question per run of like rows; views, selection and group flags
// stay as they are.
void TableView::noteHeightOfRowsChanged()
{
    for (qint64 i = 0; i < numberOfRows();) {
        const double asked = m_delegate ? m_delegate->tableViewHeightOfRow(this, i) : -1;
        const qint64 like = m_delegate ? std::clamp<qint64>(m_delegate->tableViewRowsLikeRow(this, i), 1, numberOfRows() - i)
                                       : numberOfRows() - i;
        for (const qint64 end = i + like; i < end; ++i)
            m_rows[size_t(i)].height = asked < 0 ? m_rowHeight : asked;
    }
    relayout();
}

// Gives a null point for animations that do not slide, which startSlide and removeRows take as no
// slide. For a 20 high row sliding down at progress 0.25, a removed row is at +5 and an inserted
// one at -15, still coming from above.
QPoint TableView::slideOffset(int animation, const QSize& rowSize, qreal progress, bool removing)
{
    QPoint direction;
    switch (animation) {
    case AnimationSlideUp:
        direction = QPoint(0, -rowSize.height());
        break;
    case AnimationSlideDown:
        direction = QPoint(0, rowSize.height());
        break;
    case AnimationSlideLeft:
        direction = QPoint(-rowSize.width(), 0);
        break;
    case AnimationSlideRight:
        direction = QPoint(rowSize.width(), 0);
        break;
    default:
        return {};
    }
    const qreal t = std::clamp<qreal>(progress, 0, 1);
    // Leaving: from the place along the slide; arriving: from behind it onto the place.
    const qreal share = removing ? t : t - 1;
    return QPoint(int(std::lround(direction.x() * share)), int(std::lround(direction.y() * share)));
}

void TableView::startSlide(qint64 row, const QPoint& from)
{
    if (from.isNull())
        return;
    Row& r = m_rows[size_t(row)];
    // A fresh id also ends an earlier slide of this row: its old id no longer matches any row, so
    // stepSlides discards it.
    r.slideId = m_nextSlideId++;
    r.offset = from;
    m_slideRows.push_back(Slide{from, m_clock.elapsed(), r.slideId, row});
    // Moves the view to its starting point at once, so it does not show at its final place until
    // the first timer step.
    placeRowView(row);
    m_slideTimer->start();
}

// Tries the remembered index first and searches by id when that fails, storing the result; -1
// means the row is gone.
qint64 TableView::slidingRow(Slide& slide) const
{
    if (slide.row >= 0 && slide.row < numberOfRows() && m_rows[size_t(slide.row)].slideId == slide.id)
        return slide.row;
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.slideId == slide.id; });
    slide.row = row == m_rows.end() ? -1 : qint64(row - m_rows.begin());
    return slide.row;
}

// `moved` maps an index from before the change to the one after it, or to -1 for a removed row.
void TableView::shiftSlides(const std::function<qint64(qint64)>& moved)
{
    for (Slide& slide : m_slideRows) {
        if (slide.row >= 0)
            slide.row = moved(slide.row);
    }
}

void TableView::stepSlides()
{
    const qint64 now = m_clock.elapsed();
    for (auto it = m_slideRows.begin(); it != m_slideRows.end();) {
        const qreal t = std::min<qreal>(1, qreal(now - it->startMs) / kSlideMs);
        const qint64 index = slidingRow(*it);
        if (index >= 0) {
            Row& row = m_rows[size_t(index)];
            // The starting offset shrinks linearly over kSlideMs: from 40 below, a row is 20 below
            // after 125 ms and in place at 250.
            row.offset = QPoint(int(std::lround(it->from.x() * (1 - t))), int(std::lround(it->from.y() * (1 - t))));
            if (t >= 1)
                row.slideId = 0;
            placeRowView(index);
        }
        it = (t >= 1 || index < 0) ? m_slideRows.erase(it) : it + 1;
    }
    for (auto it = m_leaving.begin(); it != m_leaving.end();) {
        const qreal t = std::min<qreal>(1, qreal(now - it->startMs) / kSlideMs);
        // Leaving views belong to no row, so they move from the viewport place they had at removal
        // and scrolling does not shift them.
        if (it->view)
            it->view->setGeometry(it->place.translated(slideOffset(it->animation, it->place.size(), t, true)));
        if (t >= 1 || !it->view) {
            if (it->view) {
                it->view->hide();
                it->view->deleteLater();
            }
            it = m_leaving.erase(it);
        } else {
            ++it;
        }
    }
    if (m_slideRows.empty() && m_leaving.empty())
        m_slideTimer->stop();
}

// `to` is the index in the finished table: moving 0 to 2 turns A B C D into B C A D, and a
// selection on B goes from 1 to 0. The moved row alone slides; the others take their new places at
// once.
void TableView::moveRowAtIndex(qint64 from, qint64 to)
{
    if (from < 0 || from >= numberOfRows() || to < 0 || to >= numberOfRows() || from == to)
        return;
    // Read before relayout overwrites it. With rows 20 high, a move from 0 to 2 gives 0 - 40, so
    // the row starts 40 above its new place.
    const int oldTop = m_rows[size_t(from)].top;
    Row moved = m_rows[size_t(from)];
    m_rows.erase(m_rows.begin() + from);
    m_rows.insert(m_rows.begin() + to, moved);
    if (m_selectedRow == from)
        m_selectedRow = to;
    else if (from < m_selectedRow && m_selectedRow <= to)
        --m_selectedRow;
    else if (to <= m_selectedRow && m_selectedRow < from)
        ++m_selectedRow;
    shiftSlides([from, to](qint64 row) {
        if (row == from)
            return to;
        if (from < row && row <= to)
            return row - 1;
        if (to <= row && row < from)
            return row + 1;
        return row;
    });
    relayout();
    startSlide(to, QPoint(0, oldTop - m_rows[size_t(to)].top));
}

void TableView::insertRows(qint64 row, qint64 count, int animation)
{
    if (count <= 0 || row < 0 || row > numberOfRows())
        return;
    // Placeholders first: the delegate is asked about the new rows with the
    // table already holding them.
    m_rows.insert(m_rows.begin() + row, size_t(count), Row());
    for (qint64 i = row; i < row + count; ++i)
        m_rows[size_t(i)] = makeRow(i);
    if (m_selectedRow >= row)
        m_selectedRow += count;
    shiftSlides([row, count](qint64 at) { return at >= row ? at + count : at; });
    // Must come before the slides, whose distance comes from the new rows' laid out size.
    relayout();
    for (qint64 i = row; i < row + count; ++i)
        startSlide(i, slideOffset(animation, rectOfRow(i).size(), 0, false));
}

// Each inserted place at or before the row's shifted position pushes it on by one. Row 3 with 1, 4
// and 9 inserted: 1 makes it 4, 4 makes it 5, and 9 lies beyond, so it ends at 5.
qint64 TableView::indexAfterInsertion(qint64 row, const QList<qint64>& inserted)
{
    if (row < 0)
        return row;
    qint64 shift = 0;
    for (qint64 at : inserted) {
        if (at > row + shift)
            break;
        ++shift;
    }
    return row + shift;
}

void TableView::insertRowsAt(const QList<qint64>& rows)
{
    const qint64 total = numberOfRows() + rows.size();
    // A list that is out of range or not strictly ascending changes nothing. The merge relies on
    // this: distinct places below the total leave exactly as many slots as there are old rows.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] < 0 || rows[i] >= total || (i > 0 && rows[i] <= rows[i - 1]))
            return;
    }
    if (rows.isEmpty())
        return;
    // One pass over the rows, whatever the number of new ones: the rows that
    // stay keep their views; the new ones are placeholders until asked about.
    std::vector<Row> merged;
    merged.reserve(size_t(total));
    size_t old = 0;
    qsizetype next = 0;
    for (qint64 i = 0; i < total; ++i) {
        if (next < rows.size() && rows[next] == i) {
            merged.emplace_back();
            ++next;
        } else {
            merged.push_back(std::move(m_rows[old++]));
        }
    }
    m_rows = std::move(merged);
    // Asked after the swap, so the delegate sees a table that already has its full row count.
    for (qint64 row : rows)
        m_rows[size_t(row)] = makeRow(row);
    m_selectedRow = indexAfterInsertion(m_selectedRow, rows);
    shiftSlides([&rows](qint64 at) { return indexAfterInsertion(at, rows); });
    relayout();
}

void TableView::removeRows(qint64 row, qint64 count, int animation)
{
    if (row < 0 || row >= numberOfRows() || count <= 0)
        return;
    count = std::min(count, numberOfRows() - row);
    // Probes with a 1 by 1 row at full progress: the result is non-null just for the animations
    // that slide.
    const bool slides = !slideOffset(animation, QSize(1, 1), 1, true).isNull();
    for (qint64 i = row; i < row + count; ++i) {
        Row& r = m_rows[size_t(i)];
        if (slides && r.view && r.view->isVisible()) {
            // The view leaves on its own; the table forgets it now.
            r.view->setSelected(false);
            m_leaving.push_back(Leaving{r.view, r.view->geometry(), animation, m_clock.elapsed()});
            // Keeps the leaving view above the rows that close the gap. It is deleted when its
            // slide ends and does not become a spare.
            r.view->raise();
            r.view.clear();
            m_slideTimer->start();
        } else {
            dropRowView(r);
        }
    }
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    shiftSlides([row, count](qint64 at) { return at >= row + count ? at - count : at >= row ? -1
                                                                                            : at; });
    if (m_selectedRow >= row + count)
        m_selectedRow -= count;
    else if (m_selectedRow >= row)
        m_selectedRow = -1;
    relayout();
}

int TableView::contentHeight() const
{
    return m_rows.empty() ? 0 : m_rows.back().top + int(std::lround(m_rows.back().height));
}

// Tops are sums of rounded heights, the same rounding rectOfRow and contentHeight use, so rows
// meet without gaps: heights of 17.5 give tops 0, 18, 36.
void TableView::relayout()
{
    int top = 0;
    for (Row& row : m_rows) {
        row.top = top;
        top += int(std::lround(row.height));
    }
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(std::lround(m_rowHeight)));
    // Narrowing the range can change the scroll value and so run scrollContentsBy at once, which
    // needs the tops set above.
    bar->setRange(0, std::max(0, top - viewport()->height()));
    for (qint64 i = 0; i < numberOfRows(); ++i) {
        if (m_rows[size_t(i)].view)
            placeRowView(i);
    }
    updateVisibleRows();
}

QRect TableView::rectOfRow(qint64 row) const
{
    if (row < 0 || row >= numberOfRows())
        return {};
    const Row& r = m_rows[size_t(row)];
    return QRect(0, r.top, viewport()->width(), int(std::lround(r.height)));
}

qint64 TableView::rowAtPoint(const QPoint& contentPoint) const
{
    if (contentPoint.y() < 0 || contentPoint.y() >= contentHeight())
        return -1;
    // Finds the first row that starts below y and steps back one: with tops 0, 20, 40, y 25 gives
    // row 1. Where rows share a top, the last of them wins, which passes over rows of no height.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), contentPoint.y(),
                                     [](int y, const Row& row) { return y < row.top; });
    return qint64(it - m_rows.begin()) - 1;
}

QPoint TableView::contentPointFromViewport(const QPoint& viewportPoint) const
{
    return viewportPoint + QPoint(0, verticalScrollBar()->value());
}

void TableView::placeRowView(qint64 row)
{
    TableRowView* view = m_rows[size_t(row)].view;
    if (!view)
        return;
    // Content place plus slide offset minus scroll: top 100, offset -20 and scroll 30 put the view
    // at 50.
    view->setGeometry(rectOfRow(row).translated(m_rows[size_t(row)].offset - QPoint(0, verticalScrollBar()->value())));
    view->setSelected(row == m_selectedRow);
    view->setGroupRowStyle(m_rows[size_t(row)].group);
}

// Returns the row's view, building it if needed. The delegate must not add or remove rows while it
// is asked here, since `r` refers into m_rows.
TableRowView* TableView::materialize(qint64 row)
{
    Row& r = m_rows[size_t(row)];
    if (r.view)
        return r.view;
    TableRowView* view = m_delegate ? m_delegate->tableViewRowViewForRow(this, row) : nullptr;
    if (!view)
        view = new TableRowView();
    if (view->parentWidget() != viewport())
        view->setParent(viewport());
    view->setSelectionHighlightStyle(m_selectionHighlightStyle);
    // Stored before the cell is asked for, so rowForView already knows the row during that call.
    r.view = view;
    placeRowView(row);
    m_filling = view;
    QWidget* cell = m_delegate ? m_delegate->tableViewViewForTableColumnRow(this, 0, row) : nullptr;
    m_filling.clear();
    view->setCellView(cell);
    // setParent hides a widget and settleSpares may have hidden a reused one, so it is shown
    // explicitly.
    view->show();
    return view;
}

void TableView::updateVisibleRows()
{
    if (m_rows.empty()) {
        settleSpares();
        return;
    }
    const int top = verticalScrollBar()->value();
    const qint64 first = std::max<qint64>(0, rowAtPoint(QPoint(0, top)));
    // No row lies at the viewport's lower edge when the content is shorter; the last row then ends
    // the range.
    qint64 last = rowAtPoint(QPoint(0, top + viewport()->height() - 1));
    if (last < 0)
        last = numberOfRows() - 1;
    for (qint64 i = first; i <= last; ++i)
        materialize(i);

    qsizetype spare = 0;
    // Views out of sight are counted from the top of the table, and those beyond the limit are
    // dropped: with 70 of them above the visible rows, the lowest six go. The selected row keeps
    // its view and is not counted.
    for (qint64 i = 0; i < numberOfRows(); ++i) {
        if (m_rows[size_t(i)].view && (i < first || i > last) && i != m_selectedRow && ++spare > kSpareRowViews)
            dropRowView(m_rows[size_t(i)]);
    }
    // Comes last, after materialize has had its chance to take spares back.
    settleSpares();
}

QWidget* TableView::viewAtColumnRow(int column, qint64 row, bool makeIfNecessary)
{
    if (column != 0)
        return nullptr;
    TableRowView* rowView = rowViewAtRow(row, makeIfNecessary);
    return rowView ? rowView->cellView() : nullptr;
}

TableRowView* TableView::rowViewAtRow(qint64 row, bool makeIfNecessary)
{
    if (row < 0 || row >= numberOfRows())
        return nullptr;
    if (m_rows[size_t(row)].view || !makeIfNecessary)
        return m_rows[size_t(row)].view;
    return materialize(row);
}

qint64 TableView::rowForView(const QWidget* view) const
{
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        // Row views are direct children of the viewport, so the climb stops at that level. Spare
        // and leaving views sit there too but match no row, which gives -1.
        if (w->parentWidget() != viewport())
            continue;
        for (qint64 i = 0; i < numberOfRows(); ++i) {
            if (m_rows[size_t(i)].view == w)
                return i;
        }
        return -1;
    }
    return -1;
}

void TableView::selectRow(qint64 row)
{
    if (row < 0 || row >= numberOfRows() || row == m_selectedRow)
        return;
    const qint64 previous = m_selectedRow;
    // Set before the delegate is told, so selectedRow already gives the new row.
    // tableViewShouldSelectRow is not asked here; handleClick does that.
    m_selectedRow = row;
    if (previous >= 0 && previous < numberOfRows() && m_rows[size_t(previous)].view)
        m_rows[size_t(previous)].view->setSelected(false);
    if (m_rows[size_t(row)].view)
        m_rows[size_t(row)].view->setSelected(true);
    if (m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

void TableView::deselectAll()
{
    if (m_selectedRow < 0)
        return;
    if (m_selectedRow < numberOfRows() && m_rows[size_t(m_selectedRow)].view)
        m_rows[size_t(m_selectedRow)].view->setSelected(false);
    m_selectedRow = -1;
    if (m_delegate)
        m_delegate->tableViewSelectionDidChange(this);
}

void TableView::scrollRowToVisible(qint64 row)
{
    const QRect r = rectOfRow(row);
    if (r.isNull())
        return;
    // Scrolls no further than needed. QRect's bottom is the last pixel inside: in a viewport 100
    // high, a row at 120 to 139 sets the value to 140 - 100 = 40.
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() >= bar->value() + viewport()->height())
        bar->setValue(r.bottom() + 1 - viewport()->height());
}

void TableView::handleClick(QMouseEvent* event)
{
    const qint64 row = rowAtPoint(contentPointFromViewport(event->position().toPoint()));
    // Recorded before any selection callback and even if the row may not be selected, so the
    // delegate and the double action can read it.
    m_clickedRow = row;
    if (row < 0) {
        deselectAll();
        return;
    }
    if (!m_delegate || m_delegate->tableViewShouldSelectRow(this, row))
        selectRow(row);
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    handleClick(event);
    event->accept();
}

void TableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    handleClick(event);
    event->accept();
    // Runs after the selection is settled, and also for a double click on no row, when clickedRow
    // is -1.
    if (m_doubleAction)
        m_doubleAction(this);
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Row widths, the page step and the scroll range all come from the viewport's size.
    relayout();
}

void TableView::scrollContentsBy(int, int)
{
    // The deltas are not needed, as placeRowView works from the scroll bar's current value.
    // Existing views move first, then updateVisibleRows fills the rows that came into sight.
    for (qint64 i = 0; i < numberOfRows(); ++i) {
        if (m_rows[size_t(i)].view)
            placeRowView(i);
    }
    updateVisibleRows();
}
