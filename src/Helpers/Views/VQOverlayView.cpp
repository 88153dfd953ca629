/*
 * Paints the dimming colour and turns a click beside the content into a close request to the
 * overlay, which may ask its delegate first.
 */
#include "Helpers/Views/VQOverlayView.h"

#include "Helpers/Views/VQModalOverlay.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

VQOverlayView::VQOverlayView(QWidget* parent)
    : QWidget(parent)
{
}

void VQOverlayView::setModalOverlay(VQModalOverlay* overlay)
{
    m_modalOverlay = overlay;
}

VQModalOverlay* VQOverlayView::modalOverlay() const
{
    return m_modalOverlay;
}

void VQOverlayView::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void VQOverlayView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(event->rect(), m_backgroundColor);
}

void VQOverlayView::mousePressEvent(QMouseEvent* event)
{
    // Accepting keeps the press from travelling on to the parent widgets.
    event->accept();
}

// Releases that the content ignores also arrive here, so the position is tested against the child
// widgets before it counts as background.
void VQOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A click inside the shown content is the content's, not the background's.
    if (childAt(event->position().toPoint()))
        return;
    if (m_modalOverlay && m_modalOverlay->shouldCloseWhenClickOnBackground())
        m_modalOverlay->performClose(this);
}
