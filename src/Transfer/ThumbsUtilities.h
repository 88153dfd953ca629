#pragma once
// The picture files that go with an upload: a clip's full-size PNG, JPEG
// thumbnails, a movie's first frame and an audio file's artwork. Stateless;
// runs on the caller's thread.
#include <QImage>
#include <QSizeF>
#include <QString>

class ThumbsUtilities {
public:
    // Fits `size` into `maxSize` keeping its proportions; never enlarges, and
    // passes a size with a zero side through.
    static QSizeF getScaledPageDimension(const QSizeF& size, const QSizeF& maxSize);
    // Full size as PNG, atomically.
    static void createImageFile(const QImage& image, const QString& path, QSizeF* retImageSize = nullptr);
    // Scaled into `maxSize` over white, as JPEG with `compression` 0 to 1.
    static void createScaledImageFile(const QImage& image, const QString& path, const QSizeF& maxSize,
                                      QSizeF* retImageSize, double compression);
    // A JPEG of the bitmap; nothing for a null image.
    static void saveImage(const QString& path, const QImage& image);
    // The first frame (at most 1024 by 1024) and its thumbnail (at most 320 by
    // 280); `imageSize` gets the frame's pixel size, 0 by 0 when there is none.
    static void createImageForVedio(const QString& moviePath, const QString& imagePath, const QString& thumbnailPath,
                                    QSizeF* imageSize);
    // A 1024 by 1024 version and a thumbnail of a picture file.
    static void createImageForImage(const QString& picturePath, const QString& imagePath, const QString& thumbnailPath,
                                    QSizeF* imageSize = nullptr);
    // The picture embedded in an audio file (the last one, when several) as
    // PNG at full size, and its thumbnail; `imageSize` gets its size. Nothing
    // is written and the size is left as it was when there is none.
    static void createImageForAudio(const QString& audioPath, const QString& imagePath, const QString& thumbnailPath,
                                    QSizeF* imageSize);
    // The movie's first frame decoded at full size; null when there is none.
    static QImage firstFrameOfMovie(const QString& moviePath);
};
