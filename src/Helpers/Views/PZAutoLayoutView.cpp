/*
 * Keeps its geometry equal to the parent's rectangle through an event filter on the parent.
 * Geometry is set at construction, on each resize of the parent and on a change of parent, when
 * pinToParent() moves the filter from the old one to the new.
 */
#include "Helpers/Views/PZAutoLayoutView.h"

#include <QEvent>

PZAutoLayoutView::PZAutoLayoutView(QWidget* parent)
    : QWidget(parent)
{
    pinToParent();
}

bool PZAutoLayoutView::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        pinToParent();
    return QWidget::event(event);
}

bool PZAutoLayoutView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pinnedTo && event->type() == QEvent::Resize)
        setGeometry(m_pinnedTo->rect());
    return QWidget::eventFilter(watched, event);
}

void PZAutoLayoutView::pinToParent()
{
    // Null when there was no parent or it has since been deleted; then there is no filter to take
    // off.
    if (m_pinnedTo)
        m_pinnedTo->removeEventFilter(this);
    m_pinnedTo = parentWidget();
    if (!m_pinnedTo)
        return;
    m_pinnedTo->installEventFilter(this);
    setGeometry(m_pinnedTo->rect());
}
