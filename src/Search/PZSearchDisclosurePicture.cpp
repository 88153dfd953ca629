/*
 * Supplies the expand buttons' icon, preferring a shipped picture and painting a grey chevron
 * otherwise.
 */
#include "Search/PZSearchDisclosurePicture.h"

#include "Platform/Bundle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace PZSearchDisclosurePicture {

QImage drawn(bool open, int side, const QColor& color, qreal scale)
{
    // At least one pixel, so a tiny or zero side still gives an image that can be painted on.
    const int pixels = qMax(1, qRound(side * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter starts, so the drawing below is in points: side 16 at scale 2 is 32
    // pixels but still 16 units wide.
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, qMax<qreal>(1.5, side / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // A chevron a third of the square wide, centred.
    const qreal c = side / 2.0;
    // For side 16, c is 8 and r about 2.67, so the open chevron runs (4, 6), (8, 10), (12, 6).
    const qreal r = side / 6.0;
    QPainterPath path;
    if (open) {
        path.moveTo(c - 1.5 * r, c - 0.75 * r);
        path.lineTo(c, c + 0.75 * r);
        path.lineTo(c + 1.5 * r, c - 0.75 * r);
    } else {
        path.moveTo(c - 0.75 * r, c - 1.5 * r);
        path.lineTo(c + 0.75 * r, c);
        path.lineTo(c - 0.75 * r, c + 1.5 * r);
    }
    painter.drawPath(path);
    return image;
}

QIcon icon(const QString& name, bool open, int side)
{
    const QPixmap shipped = Bundle::pixmap(name);
    if (!shipped.isNull())
        return QIcon(shipped);
    return QIcon(QPixmap::fromImage(drawn(open, side, QColor(0x6b, 0x6b, 0x6b))));
}

}  // namespace PZSearchDisclosurePicture
