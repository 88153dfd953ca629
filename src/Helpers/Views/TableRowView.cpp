/*
 * Keeps one cell view stretched over the row and paints background, selection and separator in
 * that order; the base class fills in the selection alone and leaves the other two to subclasses.
 */
#include "Helpers/Views/TableRowView.h"

#include <QPaintEvent>
#include <QPainter>

TableRowView::TableRowView(QWidget* parent)
    : QWidget(parent)
{
}

void TableRowView::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void TableRowView::setCellView(QWidget* view)
{
    // Being handed the cell it already holds must end here, or the delete below would destroy the
    // very view being set.
    if (m_cellView == view)
        return;
    delete m_cellView;
    m_cellView = view;
    if (!view)
        return;
    if (view->parentWidget() != this)
        view->setParent(this);
    view->setGeometry(rect());
    view->show();
}

QWidget* TableRowView::takeCellView()
{
    QWidget* cell = m_cellView;
    // The cell stays a child of this view until it is given a new parent.
    m_cellView.clear();
    return cell;
}

void TableRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_cellView)
        m_cellView->setGeometry(rect());
}

void TableRowView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawBackgroundInRect(painter, event->rect());
    if (m_selected)
        drawSelectionInRect(painter, event->rect());
    drawSeparatorInRect(painter, event->rect());
}

void TableRowView::drawBackgroundInRect(QPainter&, const QRect&)
{
}

void TableRowView::drawSelectionInRect(QPainter& painter, const QRect& dirtyRect)
{
    if (m_selectionHighlightStyle == HighlightNone)
        return;
    painter.fillRect(dirtyRect.intersected(rect()), palette().color(QPalette::Highlight));
}

void TableRowView::drawSeparatorInRect(QPainter&, const QRect&)
{
}
