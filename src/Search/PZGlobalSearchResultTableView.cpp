/*
 * Passes pointer moves and presses on the table to a delegate, after the base class has handled
 * the event. Tracking is switched on so that moves arrive with no button held.
 */
#include "Search/PZGlobalSearchResultTableView.h"

#include "Search/PZGlobalSearchResultTableViewDelegate.h"

#include <QMouseEvent>

PZGlobalSearchResultTableView::PZGlobalSearchResultTableView(QWidget* parent)
    : PZSectionTableView(parent)
{
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void PZGlobalSearchResultTableView::trackPointerOver(QWidget* view)
{
    if (!view)
        return;
    view->setMouseTracking(true);
    // findChildren goes through all levels, but it sees the children present now: one added later
    // needs another call.
    for (QWidget* child : view->findChildren<QWidget*>())
        child->setMouseTracking(true);
}

bool PZGlobalSearchResultTableView::viewportEvent(QEvent* event)
{
    const bool handled = PZSectionTableView::viewportEvent(event);
    if (event->type() == QEvent::MouseMove && m_mouseDelegate) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // While a button is held, Qt keeps sending moves from outside the viewport, which is how
        // the second branch is reached.
        if (viewport()->rect().contains(at))
            m_mouseDelegate->globalSearchResultTableViewMouseMovedIntoLocation(this, at);
        else
            m_mouseDelegate->globalSearchResultTableViewMouseMovedOutOfViewToLoc(this, at);
    }
    return handled;
}

void PZGlobalSearchResultTableView::mousePressEvent(QMouseEvent* event)
{
    PZSectionTableView::mousePressEvent(event);
    if (m_mouseDelegate)
        m_mouseDelegate->globalSearchResultTableViewMouseDownAtLocation(this, event->position().toPoint());
}
