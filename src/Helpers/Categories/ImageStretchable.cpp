/*
 * Draws an image at a new size by copying it in parts onto a transparent canvas, so that the
 * borders keep their size and only the parts between them stretch. One function cuts source and
 * target into nine parts with the same insets; the other cuts three columns and leaves the height
 * alone.
 */
#include "Helpers/Categories/ImageStretchable.h"

#include "Platform/Geometry.h"

#include <QPainter>
#include <array>

namespace {

// The nine parts of a rect in bottom-left coordinates, top row first.
std::array<QRectF, 9> nineParts(const QRectF& r, const ImageStretchable::EdgeInsets& in)
{
    // y grows upwards here, so the top row starts at y + h - T. A 10x10 rect with insets of 3 has
    // its top row at y 7 and a 4x4 centre at (3, 3).
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    const qreal T = in.top, L = in.left, B = in.bottom, R = in.right;
    return {QRectF(x, y + h - T, L, T), QRectF(x + L, y + h - T, w - L - R, T),
            QRectF(x + w - R, y + h - T, R, T), QRectF(x, y + B, L, h - T - B),
            QRectF(x + L, y + B, w - L - R, h - T - B), QRectF(x + w - R, y + B, R, h - T - B),
            QRectF(x, y, L, B), QRectF(x + L, y, w - L - R, B),
            QRectF(x + w - R, y, R, B)};
}

QImage blankImage(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

QImage ImageStretchable::stretchableImageWithSize(const QImage& image, const QSizeF& size, const EdgeInsets& insets)
{
    const QSize resultSize(qRound(size.width()), qRound(size.height()));
    if (resultSize.width() <= 0 && resultSize.height() <= 0)
        return QImage();
    QImage result = blankImage(resultSize);
    // A size with one zero side, such as 0x5, passes the test above; returning here avoids opening
    // a painter on an image without pixels.
    if (resultSize.isEmpty())
        return result;

    // Equal insets on both sides keep the corners unscaled: with side insets of 3, an image 10
    // wide drawn 20 wide stretches its middle from 4 to 14.
    const auto sources = nineParts(QRectF(0, 0, image.width(), image.height()), insets);
    const auto destinations = nineParts(QRectF(QPointF(0, 0), size), insets);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (size_t i = 0; i < sources.size(); ++i) {
        const QRectF& source = sources[i];
        const QRectF& destination = destinations[i];
        // Zero insets leave empty border parts, and insets larger than the size give negative
        // ones. With all insets zero only the centre is drawn, which is the whole image stretched.
        if (source.width() <= 0 || source.height() <= 0 || destination.width() <= 0 || destination.height() <= 0)
            continue;
        // QPainter counts y downwards, so each rect is flipped within its own height.
        painter.drawImage(flipRect(destination, size.height()), image, flipRect(source, image.height()));
    }
    return result;
}

QImage ImageStretchable::stretchableImageWithLeftCapWidth(const QImage& image, float leftCapWidth, float middleWidth,
                                                          float rightCapWidth)
{
    const qreal l = leftCapWidth, m = middleWidth, r = rightCapWidth;
    const qreal W = image.width(), h = image.height();
    const qreal total = l + m + r;
    if (total <= 0 || h <= 0)
        return QImage();
    QImage result = blankImage(QSize(qRound(total), int(h)));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (l > 0)
        painter.drawImage(QRectF(0, 0, l, h), image, QRectF(0, 0, l, h));
    // An image 30 wide with caps of 10 stretches its middle 10 columns to m. When the caps use up
    // the whole image, this span stays transparent.
    if (m > 0 && W - r - l > 0)
        painter.drawImage(QRectF(l, 0, m, h), image, QRectF(l, 0, W - r - l, h));
    if (r > 0)
        painter.drawImage(QRectF(l + m, 0, r, h), image, QRectF(W - r, 0, r, h));
    return result;
}
