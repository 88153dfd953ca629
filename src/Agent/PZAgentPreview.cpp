/*
 * Turns one page of a PDF, or an image, into the encoded bytes of a preview. Both routes fit the
 * content size into the limit, have the picture produced near that size, paint it onto an opaque
 * white canvas and encode the canvas in memory. Failure is told by an empty byte array, which is
 * what a caller has to test: on the image route the MIME type is already set once the picture has
 * been read, before the encoding can fail.
 */
#include "Agent/PZAgentPreview.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZPdfModule.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace {
// Handed to the writer for both formats. PNG stays lossless whatever the value, while for JPEG it
// trades detail against size. The log divides it by 100.
constexpr int kQuality = 85;
// A reader that cannot decode at a smaller size decodes the whole picture:
// up to this much memory (a 64-megapixel photo), beyond it a stand-in.
constexpr int kWholeDecodeLimitMb = 256;

QString sizeText(const QSizeF& size)
{
    return QStringLiteral("{%1, %2}").arg(size.width()).arg(size.height());
}

// Whole pixels for a drawing size; a side never shrinks to nothing.
QSize pixelSize(const QSizeF& size)
{
    // A 1000 x 1 strip fitted into 100 x 100 becomes 100 x 0.1, which rounds to a height of 0 and
    // is raised to 1. A QImage with a zero side would be null and could not be painted on.
    return QSize(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())));
}

// The picture is stretched to exactly `size`, so the caller must pass a size of the right aspect.
// Transparent parts come out white, because the canvas is opaque.
QImage onWhite(const QImage& picture, const QSize& size)
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return canvas;
}

// What a device is shown for a picture too large to decode here: a plain
// card with a landscape on it, at the preview's size.
QImage standIn(const QSize& size)
{
    QImage card(size, QImage::Format_RGB32);
    card.fill(QColor(236, 238, 241));
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side sets the scale of the whole drawing. On a 400 x 300 card the edge is
    // 150, and the frame measures 150 x 112.5 with its corner at (125, 75).
    const int edge = qMax(1, qMin(size.width(), size.height()) / 2);
    const QRectF frame(QPointF((size.width() - edge) / 2.0, (size.height() - edge) / 2.0), QSizeF(edge, edge * 0.75));
    painter.setPen(QPen(QColor(150, 156, 166), qMax(1.0, edge / 24.0)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, edge / 16.0, edge / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 156, 166));
    const QPointF sun = frame.topLeft() + QPointF(frame.width() * 0.7, frame.height() * 0.3);
    painter.drawEllipse(sun, edge / 12.0, edge / 12.0);
    // Five points that drawPolygon closes along the bottom: left foot, the higher peak, the dip,
    // the lower peak, right foot. The feet are inset by a twelfth of the edge to stay within the
    // frame.
    const QPointF hills[] = {frame.bottomLeft() + QPointF(edge / 12.0, -edge / 12.0),
                             frame.topLeft() + QPointF(frame.width() * 0.35, frame.height() * 0.4),
                             frame.topLeft() + QPointF(frame.width() * 0.55, frame.height() * 0.65),
                             frame.topLeft() + QPointF(frame.width() * 0.7, frame.height() * 0.5),
                             frame.bottomRight() + QPointF(-edge / 12.0, -edge / 12.0)};
    painter.drawPolygon(hills, 5);
    painter.end();
    return card;
}

QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(kQuality);
    writer.setProgressiveScanWrite(false);
    // A failed write may leave part of a picture in the buffer, so an empty array is returned in
    // its place.
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}
}

QSizeF getScaledPageDimension(const QSizeF& contentSize, const QSizeF& maxSize)
{
    PZ_LOG_ENTRY();
    // Keeps the divisions below from dividing by zero.
    if (contentSize.width() == 0 || contentSize.height() == 0)
        return contentSize;
    // The smaller ratio wins, so both sides fit even when just one was too long. For a limit of
    // 800 x 800, a 4000 x 3000 picture has the ratios 0.2 and 0.27 and becomes 800 x 600; 3000 x
    // 4000 becomes 600 x 800.
    if (contentSize.width() > maxSize.width() || contentSize.height() > maxSize.height()) {
        const double widthRatio = maxSize.width() / contentSize.width();
        const double heightRatio = maxSize.height() / contentSize.height();
        if (widthRatio > heightRatio)
            return QSizeF(heightRatio * contentSize.width(), maxSize.height());
        return QSizeF(maxSize.width(), widthRatio * contentSize.height());
    }
    return contentSize;
}

QByteArray createPDFPreviewWithCompression(const QString& path, const QSizeF& maxSize, qint32 page, QString* mimeType)
{
    PZ_LOG("file path:[%@] page:[%d]", path, page);
    // Filled in by the size callback while renderPage runs, and needed again afterwards as the
    // size of the canvas.
    QSize target;
    PZPdfModule::Page pdf = PZPdfModule::renderPage(path, page, [&](const QSizeF& points) {
        // Whole points, as the smallest integral box holding the page.
        const QSizeF crop(std::ceil(points.width()), std::ceil(points.height()));
        PZ_LOG("KCGPDF crop pagesize {%.02f, %.02f, %.02f, %.02f} pageno [%d]", 0.0, 0.0, crop.width(), crop.height(), page);
        // Tested after rounding up: a page 1.2 points wide counts as 2 and passes, one of 0.8
        // counts as 1 and gets an empty size, which asks for no rendering.
        if (crop.width() <= 1.0 || crop.height() <= 1.0)
            return QSize();
        target = pixelSize(getScaledPageDimension(crop, maxSize));
        return target;
    });
    switch (pdf.result) {
    case PZPdfModule::Result::Locked:
        PZ_LOG_ERROR("PDF locked.");
        return QByteArray();
    case PZPdfModule::Result::Unreadable:
        PZ_LOG_ERROR("can't open file as PDF: [%@]", path);
        return QByteArray();
    case PZPdfModule::Result::NoSuchPage:
        PZ_LOG_ERROR("PDF total pages [%d], page [%d] extend to total pags.", pdf.pageCount, page);
        return QByteArray();
    case PZPdfModule::Result::Empty:
    case PZPdfModule::Result::NoModule:
        return QByteArray();
    case PZPdfModule::Result::Rendered:
        break;
    }
    const QImage rendered = pdf.image;
    if (rendered.isNull())
        return QByteArray();
    const QByteArray bytes = encode(onWhite(rendered, target), "png");
    // The caller's MIME type is left untouched when the encoding gave nothing.
    if (!bytes.isEmpty() && mimeType)
        *mimeType = QStringLiteral("image/png");
    return bytes;
}

QByteArray createImagePreviewWithCompression(const QString& path, quint64 fileSize, const QSizeF& maxSize, QString* mimeType)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PZ_LOG_ERROR("can't open file as image: [%@]", path);
        return QByteArray();
    }
    return createImagePreviewWithCompression(&file, path, fileSize, maxSize, mimeType);
}

QByteArray createImagePreviewWithCompression(QIODevice* device, const QString& path, quint64 fileSize, const QSizeF& maxSize,
                                             QString* mimeType)
{
    PZ_LOG("file path: [%@] size: [%@]", path, sizeText(maxSize));
    QImageReader reader(device);
    reader.setAutoTransform(true);
    // A photo is decoded at the size the preview needs: a large one whole
    // would pass the reader's allocation limit, and is much slower.
    const QSize stored = reader.size();
    // The 270 degree value contains the bit for 90 degrees, so this one test covers both quarter
    // turns, mirrored or not. Half turns and plain mirroring keep width and height in place.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSizeF pixels(turned ? stored.transposed() : stored);
    QSizeF target;
    if (!stored.isEmpty()) {
        target = getScaledPageDimension(pixels, maxSize);
        if (target != pixels && target.width() > 0 && target.height() > 0) {
            const QSize wanted = pixelSize(target);
            // The reader scales before it turns, so it wants the size in stored orientation. A
            // photo stored as 4000 x 3000 and shown upright fits 800 x 800 as 600 x 800; the
            // reader is given 800 x 600 and turns the result.
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
            // At four bytes a pixel the bound is 67,108,864 pixels: 8192 x 8192 just passes, 10000
            // x 8000 gets the card. The product is taken in 64 bits, since an int could overflow
            // for large pictures.
            if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
                // Decoded whole, then scaled: within a bound, or not at all.
                if (qint64(stored.width()) * stored.height() * 4 > qint64(kWholeDecodeLimitMb) * 1024 * 1024) {
                    PZ_LOG("too large to decode whole: [%@] %dx%d, a stand-in", path, stored.width(), stored.height());
                    if (mimeType)
                        *mimeType = QStringLiteral("image/jpeg");
                    return encode(standIn(wanted), "jpeg");
                }
                // The limit is a static setting of QImageReader, so it stays raised for later
                // readers in the process as well.
                reader.setAllocationLimit(qMax(reader.allocationLimit(), kWholeDecodeLimitMb));
            }
        }
    }
    const QImage source = reader.read();
    if (source.isNull() || source.width() == 0 || source.height() == 0) {
        PZ_LOG_ERROR("can't open file as image: [%@]", path);
        return QByteArray();
    }
    if (mimeType)
        *mimeType = QStringLiteral("image/jpeg");
    if (stored.isEmpty()) {
        // A format that does not tell its size first: as read.
        pixels = QSizeF(source.size());
        target = getScaledPageDimension(pixels, maxSize);
    }
    if (target.width() == 0 || target.height() == 0)
        return QByteArray();
    PZ_LOG("file path: [%@] jpegSize: [%@]", path, sizeText(target));
    // Scales a picture that was read whole. One already decoded at the target size is merely
    // flattened onto white, as JPEG holds no transparency.
    const QByteArray bytes = encode(onWhite(source, pixelSize(target)), "jpeg");
    PZ_LOG("Compression [%@][%@]:[%@] quality[%.02f]:[%d] original[%.0fx%.0f]to[%.0fx%.0f]", path,
           mimeType ? *mimeType : QString(), QString::number(fileSize), kQuality / 100.0, int(bytes.size()), pixels.width(),
           pixels.height(), target.width(), target.height());
    return bytes;
}
