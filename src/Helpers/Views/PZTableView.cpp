/*
 * Turns a left press and its release into one row click for the extended delegate. The press
 * stores the row before the base class reacts, and the release reports that row wherever the
 * pointer has gone.
 */
#include "Helpers/Views/PZTableView.h"

#include <QMouseEvent>

PZTableView::PZTableView(QWidget* parent)
    : TableView(parent)
{
}

double PZTableView::yPositionPastLastRow() const
{
    if (numberOfRows() == 0)
        return 0;
    const QRect last = rectOfRow(numberOfRows() - 1);
    // Not QRect::bottom(), which is one less than y plus height.
    return last.y() + last.height();
}

void PZTableView::rememberPressedRow(QMouseEvent* event)
{
    // The row is taken before anything else moves it.
    m_pressedRow = event->button() == Qt::LeftButton
        ? rowAtPoint(contentPointFromViewport(event->position().toPoint()))
        : -1;
}

void PZTableView::mousePressEvent(QMouseEvent* event)
{
    rememberPressedRow(event);
    TableView::mousePressEvent(event);
}

void PZTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this in place of the second press, so without it the second release would find -1
    // and report nothing.
    rememberPressedRow(event);
    TableView::mouseDoubleClickEvent(event);
}

void PZTableView::mouseReleaseEvent(QMouseEvent* event)
{
    TableView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 row = m_pressedRow;
    // Cleared before the delegate runs, so one press is reported once.
    m_pressedRow = -1;
    if (row != -1 && m_extendedDelegate)
        m_extendedDelegate->tableViewDidClickedRow(this, row);
}
