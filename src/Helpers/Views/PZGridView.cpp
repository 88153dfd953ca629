/*
 * Fills just the area named by the paint event, not the whole widget, with the grid colour.
 */
#include "Helpers/Views/PZGridView.h"

#include "Helpers/Categories/ColorPlenzo.h"

#include <QPaintEvent>
#include <QPainter>

PZGridView::PZGridView(QWidget* parent)
    : QWidget(parent)
{
}

void PZGridView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), ColorPlenzo::plenzoGridColor());
}
