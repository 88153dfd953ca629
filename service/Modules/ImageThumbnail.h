#pragma once
// A small PNG of a stored picture for page lists. Read scaled, so a huge image
// never sits in memory at full size.
#include <QByteArray>
#include <QSize>
#include <QString>

class ImageThumbnail {
public:
    static constexpr int kEdge = 320;
    // PNG bytes, or empty when the file is no readable image. `imageSize` gets
    // the image's own size when it is one.
    static QByteArray make(const QString& path, QSize* imageSize = nullptr);
};
