/*
 * Passes pointer moves, presses and exits on to a delegate, after the base table has handled each
 * event itself.
 */
#include "Transfer/PZTopicSelectionTableView.h"

#include <QMouseEvent>

PZTopicSelectionTableView::PZTopicSelectionTableView(QWidget* parent)
    : PZTableView(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unreported.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void PZTopicSelectionTableView::mouseMoveEvent(QMouseEvent* event)
{
    PZTableView::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    // A captured drag can report positions beyond the viewport, so each move is sorted into inside
    // or outside.
    const bool inside = at.x() > 0 && at.x() < viewport()->width() && at.y() > 0 && at.y() <= viewport()->height();
    if (!m_mouseDelegate)
        return;
    if (inside)
        m_mouseDelegate->topicSelectionTableViewMouseMovedIntoLocation(this, at);
    else
        m_mouseDelegate->topicSelectionTableViewMouseMovedOutOfViewToLoc(this, at);
}

void PZTopicSelectionTableView::mousePressEvent(QMouseEvent* event)
{
    PZTableView::mousePressEvent(event);
    if (m_mouseDelegate)
        m_mouseDelegate->topicSelectionTableViewMouseDownAtLocation(this, event->position().toPoint());
}

void PZTopicSelectionTableView::leaveEvent(QEvent* event)
{
    PZTableView::leaveEvent(event);
    // A leave event carries no position, so (-1, -1) stands in as a point outside the viewport.
    if (m_mouseDelegate)
        m_mouseDelegate->topicSelectionTableViewMouseMovedOutOfViewToLoc(this, QPoint(-1, -1));
}
