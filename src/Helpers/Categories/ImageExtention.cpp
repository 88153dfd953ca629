/*
 * Resizes, blurs, normalises and saves images. The drawing functions paint into a new
 * premultiplied ARGB image and leave the caller's image alone. Crops are worked out from the
 * bottom edge and flipped once into Qt's top-left coordinates. The blur runs over an enlarged copy
 * in two one-dimensional passes. Saving reports failure only through the log, as it returns
 * nothing.
 */
#include "Helpers/Categories/ImageExtention.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Geometry.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QtMath>
#include <algorithm>
#include <vector>

namespace {

QSize pixelSize(const QSizeF& size)
{
    return QSize(qRound(size.width()), qRound(size.height()));
}

QImage transparentImage(const QSize& size)
{
    // A new QImage has undefined pixels, so it must be filled before something is painted over
    // part of it. An empty size gives a null image.
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    return result;
}

// One pass of a separable Gaussian along rows (horizontal) or columns, with
// the pixels beyond the edges taken as copies of the edge pixels.
QImage blurPass(const QImage& source, const std::vector<float>& kernel, bool horizontal)
{
    // The source must have 32 bits per pixel, because scan lines are read as QRgb, and the kernel
    // an odd length with weights that add up to 1.
    const int width = source.width();
    const int height = source.height();
    const int half = int(kernel.size() / 2);
    QImage result(source.size(), source.format());
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < length; ++i) {
            float sum[4] = {0, 0, 0, 0};
            for (int k = -half; k <= half; ++k) {
                // In a row of five pixels with half 2, position 0 reads pixels 0, 0, 0, 1 and 2.
                const int j = std::clamp(i + k, 0, length - 1);
                const int x = horizontal ? j : line;
                const int y = horizontal ? line : j;
                const QRgb pixel = reinterpret_cast<const QRgb*>(source.constScanLine(y))[x];
                const float weight = kernel[size_t(k + half)];
                sum[0] += weight * float(qAlpha(pixel));
                sum[1] += weight * float(qRed(pixel));
                sum[2] += weight * float(qGreen(pixel));
                sum[3] += weight * float(qBlue(pixel));
            }
            const int x = horizontal ? i : line;
            const int y = horizontal ? line : i;
            // Rounds to the nearest whole number; the clamp catches float sums that land slightly
            // outside 0 to 255.
            auto channel = [](float v) { return std::clamp(int(v + 0.5f), 0, 255); };
            reinterpret_cast<QRgb*>(result.scanLine(y))[x] = qRgba(channel(sum[1]), channel(sum[2]), channel(sum[3]), channel(sum[0]));
        }
    }
    return result;
}

QImage gaussianBlur(const QImage& source, qreal radius)
{
    if (radius <= 0 || source.isNull())
        return source;
    // The radius is the standard deviation, and the kernel reaches three of them to each side:
    // radius 2 gives half 6 and 13 weights.
    const int half = std::max(1, int(std::ceil(radius * 3)));
    std::vector<float> kernel(size_t(2 * half + 1));
    float total = 0;
    for (int k = -half; k <= half; ++k) {
        const float value = float(std::exp(-(k * k) / (2 * radius * radius)));
        kernel[size_t(k + half)] = value;
        total += value;
    }
    // Scaling the weights to a sum of 1 keeps the brightness; a plain area comes out unchanged.
    for (float& value : kernel)
        value /= total;
    // Rows first, then columns, give the two-dimensional blur at far fewer reads: 26 instead of
    // 169 per pixel for radius 2.
    return blurPass(blurPass(source, kernel, true), kernel, false);
}

}  // namespace

QImage ImageExtention::imageWithSize(const QImage& image, const QSizeF& size)
{
    const qreal W = size.width();
    const qreal H = size.height();
    const qreal w = image.width();
    const qreal h = image.height();
    // Guards the divisions below; with an empty image or target size the image comes back as it
    // was.
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0)
        return image;

    const float rH = float(H / h);
    const float rW = float(W / w);
    qreal sourceWidth = w;
    qreal sourceHeight = h;
    // Fills the whole target and cuts what sticks out. For 400x200 into 100x100, rH is 0.5 and rW
    // 0.25, so the source is the middle 200x200, starting at x 100.
    if (rH >= rW)
        sourceWidth = std::floor(W / rH);
    else
        sourceHeight = std::floor(H / rW);
    // The centring is done from the bottom edge; flip once for Qt's top-left origin.
    const QRectF bottomLeftSource(std::floor((w - sourceWidth) * 0.5), std::floor((h - sourceHeight) * 0.5),
                                  sourceWidth, sourceHeight);
    const QRectF source = flipRect(bottomLeftSource, h);

    QImage result = transparentImage(pixelSize(size));
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, W, H), image, source);
    return result;
}

QImage ImageExtention::imageWithScaledMaxSize(const QImage& image, const QSizeF& maxSize)
{
    const qreal w = image.width();
    const qreal h = image.height();
    QSizeF newSize(w, h);
    // Images are only made smaller, never larger. The smaller ratio wins so that both sides fit:
    // 400x200 within 100x100 has ratios 0.25 and 0.5 and becomes 100x50.
    if (w > maxSize.width() || h > maxSize.height()) {
        const qreal rw = maxSize.width() / w;
        const qreal rh = maxSize.height() / h;
        newSize = rw > rh ? QSizeF(w * rh, maxSize.height()) : QSizeF(maxSize.width(), h * rw);
    }
    QImage result = transparentImage(pixelSize(newSize));
    // Rounding can bring a side down to 0: 1000x1 within 100x100 becomes 100 by 0.1, hence a null
    // image, on which QPainter cannot draw.
    if (result.isNull())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(QPointF(0, 0), newSize), image);
    return result;
}

QImage ImageExtention::imageWithBlurRadius(const QImage& image, qreal radius)
{
    if (image.isNull())
        return image;
    // The blur reads 32-bit pixels. Premultiplied colour also keeps transparent pixels from
    // tinting their neighbours when averaged.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Scaled by 1.2 about the bottom-left corner with the edges clamped, blurred,
    // then cut back to the original extent at that corner.
    const int w = source.width();
    const int h = source.height();
    const QImage scaled = source.scaled(qCeil(w * 1.2), qCeil(h * 1.2), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage blurred = gaussianBlur(scaled, radius);
    // For 100x50 the enlarged copy is 120x60 and the cut starts at row 10, so the result has the
    // source's size but shows only its bottom-left part. This holds even for radius 0, where just
    // the blur is left out.
    const QRect extent = flipRect(QRect(0, 0, w, h), blurred.height());
    return blurred.copy(extent);
}

void ImageExtention::saveJpgToPath(const QImage& image, const QString& path)
{
    if (image.isNull() || path.isEmpty()) {
        PZ_LOG_ERROR("no image or no path to write: %@", path);
        return;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // encoding leaves an existing picture untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        PZ_LOG_ERROR("cannot write %@: %@", path, file.errorString());
        return;
    }
    QImageWriter writer(&file, "jpg");
    // JPEG has no alpha channel, so the image is brought to an opaque format first.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        PZ_LOG_ERROR("cannot encode %@: %@", path, writer.errorString());
        file.cancelWriting();
        return;
    }
    if (!file.commit())
        PZ_LOG_ERROR("cannot commit %@: %@", path, file.errorString());
}

QImage ImageExtention::CGImage(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Makes the logical size equal the pixel size. The setter detaches the copy, so the caller's
    // image keeps its own ratio.
    bitmap.setDevicePixelRatio(1.0);
    return bitmap;
}
