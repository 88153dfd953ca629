/*
 * Makes the preview files for movies, pictures and audio artwork. Each createImageFor function
 * obtains one source image and derives a main picture and a thumbnail from it, with
 * getScaledPageDimension setting the sizes wherever something is scaled. All files are written
 * through writeAtomically. Without a source image the functions return before they write anything.
 */
#include "Transfer/ThumbsUtilities.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Modules/PZMovieModule.h"

#include <QPainter>
#include <QSaveFile>

#include <cmath>

namespace {
// QSaveFile writes to a temporary file and replaces `path` only in commit, so a failed encoding
// leaves an existing file as it was.
bool writeAtomically(const QImage& image, const QString& path, const char* format, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, format, quality)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage scaledOverWhite(const QImage& image, const QSizeF& maxSize, QSizeF* scaled)
{
    const QSizeF d = ThumbsUtilities::getScaledPageDimension(QSizeF(image.size()), maxSize);
    if (scaled)
        *scaled = d;
    // Cutting to whole pixels can leave a side at 0: 5000 by 2 fitted into 1024 by 1024 gets a
    // height of 0.4. An image without height would be null and could not be painted on.
    const QSize pixels(std::max(1, int(d.width())), std::max(1, int(d.height())));
    QImage out(pixels, QImage::Format_RGB32);
    // JPEG has no transparency, so clear parts of the picture show this white.
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), pixels), image);
    return out;
}

}  // namespace

QSizeF ThumbsUtilities::getScaledPageDimension(const QSizeF& size, const QSizeF& maxSize)
{
    const double w = size.width();
    const double h = size.height();
    const double mw = maxSize.width();
    const double mh = maxSize.height();
    if (w != 0 && h != 0 && (w > mw || h > mh)) {
        const double rw = mw / w;
        const double rh = mh / h;
        // The smaller ratio decides, so that both sides fit. For 4000 by 3000 into 320 by 280 the
        // ratios are 0.08 and 0.093, which gives 320 by 240.
        if (rw > rh)
            return QSizeF(std::trunc(rh * w), mh);
        return QSizeF(mw, std::trunc(rw * h));
    }
    return size;
}

void ThumbsUtilities::createImageFile(const QImage& image, const QString& path, QSizeF* retImageSize)
{
    if (retImageSize)
        *retImageSize = QSizeF(image.size());
    // PNG is lossless; in Qt the quality only sets how hard it compresses, and 100 compresses
    // least.
    writeAtomically(image, path, "PNG", 100);
}

void ThumbsUtilities::createScaledImageFile(const QImage& image, const QString& path, const QSizeF& maxSize,
                                            QSizeF* retImageSize, double compression)
{
    const QImage scaled = scaledOverWhite(image, maxSize, retImageSize);
    writeAtomically(scaled, path, "JPEG", int(std::lround(std::clamp(compression, 0.0, 1.0) * 100)));
}

void ThumbsUtilities::saveImage(const QString& path, const QImage& image)
{
    if (image.isNull())
        return;
    // A quality of -1 takes Qt's default for the format.
    if (!writeAtomically(image, path, "JPEG", -1))
        PZ_LOG_ERROR("Failed to write image");
}

QImage ThumbsUtilities::firstFrameOfMovie(const QString& moviePath)
{
    return PZMovieModule::firstFrame(moviePath);
}

void ThumbsUtilities::createImageForVedio(const QString& moviePath, const QString& imagePath,
                                          const QString& thumbnailPath, QSizeF* imageSize)
{
    const QImage frame = firstFrameOfMovie(moviePath);
    if (frame.isNull()) {
        if (imageSize)
            *imageSize = QSizeF(0, 0);
        return;
    }
    // A frame of 4096 by 2160 becomes 1024 by 540. The sides are already whole numbers, so toSize
    // does not round them.
    const QSizeF big = getScaledPageDimension(QSizeF(frame.size()), QSizeF(1024, 1024));
    const QImage large = frame.scaled(big.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    saveImage(imagePath, large);
    // Reports the scaled picture that was saved, not the movie's own frame size.
    if (imageSize)
        *imageSize = QSizeF(large.size());
    // Scaled from the original frame rather than from `large`, so the thumbnail is resampled only
    // once; 4096 by 2160 gives 320 by 168.
    const QSizeF small = getScaledPageDimension(QSizeF(frame.size()), QSizeF(320, 280));
    saveImage(thumbnailPath, frame.scaled(small.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void ThumbsUtilities::createImageForImage(const QString& picturePath, const QString& imagePath,
                                          const QString& thumbnailPath, QSizeF* imageSize)
{
    const QImage picture(picturePath);
    if (picture.isNull())
        return;
    // The factor 0.5 becomes JPEG quality 50. `imageSize` gets the fitted size, and stays
    // untouched if the file could not be read as a picture.
    createScaledImageFile(picture, imagePath, QSizeF(1024, 1024), imageSize, 0.5);
    createScaledImageFile(picture, thumbnailPath, QSizeF(320, 280), nullptr, 0.5);
}

void ThumbsUtilities::createImageForAudio(const QString& audioPath, const QString& imagePath,
                                          const QString& thumbnailPath, QSizeF* imageSize)
{
    const std::optional<PZMovieModule::AudioTags> tags = PZMovieModule::audioTags(audioPath);
    if (!tags)
        return;
    if (!tags->title.isEmpty())
        PZ_LOG("title: [%@]", tags->title);
    if (!tags->artist.isEmpty())
        PZ_LOG("artist: [%@]", tags->artist);
    if (tags->duration > 0)
        PZ_LOG("%@ = [%@]", QStringLiteral("duration"), QString::number(tags->duration));
    const QImage picture = tags->artwork;
    if (!picture.isNull())
        PZ_LOG("%@", QStringLiteral("artwork"));
    // Checked after the logging, so a file without artwork still has its tags logged.
    if (picture.isNull())
        return;
    writeAtomically(picture, imagePath, "PNG", 100);
    if (imageSize)
        *imageSize = QSizeF(picture.size());
    createScaledImageFile(picture, thumbnailPath, QSizeF(320, 280), nullptr, 0.5);
}
