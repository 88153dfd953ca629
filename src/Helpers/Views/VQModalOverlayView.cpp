/*
 * Strokes a translucent white outline just inside the widget's edge.
 */
#include "Helpers/Views/VQModalOverlayView.h"

#include <QPainter>

VQModalOverlayView::VQModalOverlayView(QWidget* parent)
    : QWidget(parent)
{
}

void VQModalOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(QColor::fromRgbF(1, 1, 1, 0.2f));
    pen.setWidthF(0.5);
    painter.setPen(pen);
    // The inset is half the pen width, which keeps the stroke from being cut off.
    painter.drawRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25));
}
