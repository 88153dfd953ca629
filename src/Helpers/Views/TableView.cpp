#include "Helpers/Views/TableView.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Row views out of sight are kept up to this many before they are dropped.
constexpr qsizetype kSpareRowViews = 64;

}  // namespace

TableView::TableView(QWidget* parent)
    : QAbstractScrollArea(parent)
{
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

void TableView::dropRowView(Row& row)
{
    if (!row.view)
        return;
    row.view->hide();
    row.view->deleteLater();
    row.view.clear();
}

void TableView::reloadData()
{
    for (Row& row : m_rows)
        dropRowView(row);
    m_rows.clear();
    const qint64 count = m_dataSource ? std::max<qint64>(0, m_dataSource->numberOfRowsInTableView(this)) : 0;
    m_rows.reserve(size_t(count));
    for (qint64 i = 0; i < count; ++i)
        m_rows.push_back(makeRow(i));
    if (m_selectedRow >= count)
        m_selectedRow = -1;
    relayout();
}

void TableView::reloadDataForRows(const QList<qint64>& rows)
{
    for (qint64 row : rows) {
        if (row < 0 || row >= numberOfRows() || !m_rows[size_t(row)].view)
            continue;
        QWidget* cell = m_delegate ? m_delegate->tableViewViewForTableColumnRow(this, 0, row) : nullptr;
        m_rows[size_t(row)].view->setCellView(cell);
    }
}

void TableView::noteHeightOfRowsChanged()
{
    for (qint64 i = 0; i < numberOfRows(); ++i) {
        const double asked = m_delegate ? m_delegate->tableViewHeightOfRow(this, i) : -1;
        m_rows[size_t(i)].height = asked < 0 ? m_rowHeight : asked;
    }
    relayout();
}

void TableView::insertRows(qint64 row, qint64 count, int)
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
    relayout();
}

void TableView::removeRows(qint64 row, qint64 count, int)
{
    if (row < 0 || row >= numberOfRows() || count <= 0)
        return;
    count = std::min(count, numberOfRows() - row);
    for (qint64 i = row; i < row + count; ++i)
        dropRowView(m_rows[size_t(i)]);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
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
    view->setGeometry(rectOfRow(row).translated(0, -verticalScrollBar()->value()));
    view->setSelected(row == m_selectedRow);
    view->setGroupRowStyle(m_rows[size_t(row)].group);
}

TableRowView* TableView::materialize(qint64 row)
{
    Row& r = m_rows[size_t(row)];
    if (r.view)
        return r.view;
    TableRowView* view = m_delegate ? m_delegate->tableViewRowViewForRow(this, row) : nullptr;
    if (!view)
        view = new TableRowView();
    view->setParent(viewport());
    view->setSelectionHighlightStyle(m_selectionHighlightStyle);
    r.view = view;
    placeRowView(row);
    view->setCellView(m_delegate ? m_delegate->tableViewViewForTableColumnRow(this, 0, row) : nullptr);
    view->show();
    return view;
}

void TableView::updateVisibleRows()
{
    if (m_rows.empty())
        return;
    const int top = verticalScrollBar()->value();
    const qint64 first = std::max<qint64>(0, rowAtPoint(QPoint(0, top)));
    qint64 last = rowAtPoint(QPoint(0, top + viewport()->height() - 1));
    if (last < 0)
        last = numberOfRows() - 1;
    for (qint64 i = first; i <= last; ++i)
        materialize(i);

    qsizetype spare = 0;
    for (qint64 i = 0; i < numberOfRows(); ++i) {
        if (m_rows[size_t(i)].view && (i < first || i > last) && i != m_selectedRow && ++spare > kSpareRowViews)
            dropRowView(m_rows[size_t(i)]);
    }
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
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() >= bar->value() + viewport()->height())
        bar->setValue(r.bottom() + 1 - viewport()->height());
}

void TableView::handleClick(QMouseEvent* event)
{
    const qint64 row = rowAtPoint(contentPointFromViewport(event->position().toPoint()));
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
    if (m_doubleAction)
        m_doubleAction(this);
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void TableView::scrollContentsBy(int, int)
{
    for (qint64 i = 0; i < numberOfRows(); ++i) {
        if (m_rows[size_t(i)].view)
            placeRowView(i);
    }
    updateVisibleRows();
}
