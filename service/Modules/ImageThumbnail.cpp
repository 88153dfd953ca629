/*
 * Turns an image file into a small PNG, checking the stated dimensions before any pixels are
 * decoded.
 */
#include "service/Modules/ImageThumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {
// Beyond this the file is not worth decoding for a thumbnail.
constexpr qint64 kMaxPixels = qint64(20000) * 20000;
}

QByteArray ImageThumbnail::make(const QString& path, QSize* imageSize)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return {};
    if (imageSize)
        *imageSize = size;
    // 4000 x 3000 becomes 320 x 240. A strip of 10000 x 10 would come out 320 x 0, so each side is
    // raised to at least 1.
    reader.setScaledSize(size.scaled(QSize(kEdge, kEdge), Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}
