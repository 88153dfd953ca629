/*
 * Paints the frame as the bounds minus an inner rectangle, over a background kept transparent by a
 * widget attribute.
 */
#include "Helpers/Views/PZIndicatorView.h"

#include <QPainter>
#include <QRegion>

QColor PZIndicatorView::frameColor()
{
    return QColor::fromRgbF(1.0f, 132 / 255.0f, 0.0f, 1.0f);
}

PZIndicatorView::PZIndicatorView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

PZIndicatorView::PZIndicatorView(const QRect& frame, QWidget* parent)
    : PZIndicatorView(parent)
{
    setGeometry(frame);
}

void PZIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // For 100 by 50 the hole is 96 by 46; iterating the region yields the ring as plain
    // rectangles.
    const QRegion ring = QRegion(rect()) - QRegion(rect().adjusted(2, 2, -2, -2));
    for (const QRect& part : ring)
        painter.fillRect(part, frameColor());
}
