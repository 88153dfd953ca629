/*
 * Fills the exposed area with an optional colour, replacing pixels rather than blending, so a
 * translucent colour keeps its alpha; setting an equal colour causes no repaint.
 */
#include "Helpers/Views/PZView.h"

#include <QPaintEvent>
#include <QPainter>

PZView::PZView(QWidget* parent)
    : QWidget(parent)
{
}

void PZView::setBackgroundColor(const QColor& color)
{
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void PZView::paintEvent(QPaintEvent* event)
{
    if (!m_backgroundColor.isValid())
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), m_backgroundColor);
}
