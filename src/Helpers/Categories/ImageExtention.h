#pragma once
// Resized, blurred and file copies of an image.
#include <QImage>
#include <QSizeF>
#include <QString>

namespace ImageExtention {

// Exactly `size`, filled by the image scaled and centred, the overflow cropped.
// The image itself when either size has a zero extent.
QImage imageWithSize(const QImage& image, const QSizeF& size);
// Fits inside `maxSize` keeping the aspect; never enlarged.
QImage imageWithScaledMaxSize(const QImage& image, const QSizeF& maxSize);
// A Gaussian-blurred copy of the same size; the edges are clamped, not faded.
QImage imageWithBlurRadius(const QImage& image, qreal radius);
// The pixels as a bitmap at their own pixel size (device pixel ratio 1),
// 32-bit premultiplied; null for an empty image.
QImage CGImage(const QImage& image);
// Writes a JPEG with the default quality, atomically. Failures are only logged.
void saveJpgToPath(const QImage& image, const QString& path);

}  // namespace ImageExtention
