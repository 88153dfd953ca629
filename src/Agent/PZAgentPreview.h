#pragma once
// Pictures of files for the user's devices: a PDF's page as PNG, an image as
// JPEG, both fitted into the size asked for, never enlarged, on white.
#include <QByteArray>
#include <QSizeF>
#include <QString>

class QIODevice;

// The content size fitted into `maxSize`, keeping its aspect; never enlarged,
// never rounded. A content size with a zero side comes back as it is.
QSizeF getScaledPageDimension(const QSizeF& contentSize, const QSizeF& maxSize);

// PNG bytes of page `page` (from 1), or none for a file that is no PDF, is
// locked, has too few pages or whose page is a point wide or high or less.
QByteArray createPDFPreviewWithCompression(const QString& path, const QSizeF& maxSize, qint32 page, QString* mimeType);

// JPEG bytes (quality 0.85, not progressive), or none when the image cannot be
// read. A picture that can be read only whole and is too large to decode here
// gets a stand-in card of the fitted size. `fileSize` is only logged.
QByteArray createImagePreviewWithCompression(const QString& path, quint64 fileSize, const QSizeF& maxSize, QString* mimeType);
// The same from an open device; `path` only names it in the log.
QByteArray createImagePreviewWithCompression(QIODevice* device, const QString& path, quint64 fileSize, const QSizeF& maxSize,
                                             QString* mimeType);
