/*
 * Draws a black arrow with a white outline onto a recorded picture. The arrow is painted once, on
 * first use, and shared by later calls.
 */
#include "Capture/Recording/PZRecordingCursor.h"

#include <QPainter>
#include <QPainterPath>

QImage PZRecordingCursor::arrow()
{
    static const QImage image = [] {
        QImage arrow(13, 21, QImage::Format_ARGB32_Premultiplied);
        arrow.fill(Qt::transparent);
        QPainterPath path;
        // Half-pixel coordinates let the one-pixel outline fill whole pixels along the straight
        // left edge instead of blurring over two.
        path.moveTo(0.5, 0.5);
        path.lineTo(0.5, 17);
        path.lineTo(4.5, 13);
        path.lineTo(7.5, 20);
        path.lineTo(10, 19);
        path.lineTo(7, 12.5);
        path.lineTo(12.5, 12.5);
        path.closeSubpath();
        QPainter painter(&arrow);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::black);
        painter.drawPath(path);
        return arrow;
    }();
    return image;
}

void PZRecordingCursor::draw(QImage& picture, const QPoint& position)
{
    const QImage cursor = arrow();
    const QPoint topLeft = position - hotSpot();
    // A cursor wholly outside the picture is skipped; one partly outside is clipped by the
    // painter.
    if (!QRect(topLeft, cursor.size()).intersects(picture.rect()))
        return;
    QPainter painter(&picture);
    painter.drawImage(topLeft, cursor);
}
