#include "Platform/StylePixmaps.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>

namespace {

// Each byte as two hex digits, the low one first, in memory order.
template <typename T>
QString memoryHex(T value)
{
    static constexpr char16_t digits[] = u"0123456789abcdef";
    QString text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        text += QChar(digits[bytes[i] & 0xf]);
        text += QChar(digits[bytes[i] >> 4]);
    }
    return text;
}

}  // namespace

QString pixmapLoadCacheKey(const QString& path)
{
    const QFileInfo info(path);
    // A null pixmap's pixel type (QPlatformPixmap::PixmapType) is 0.
    return QStringLiteral("qt_pixmap") + info.absoluteFilePath()
        + memoryHex(static_cast<uint>(info.lastModified().toSecsSinceEpoch()))
        + memoryHex(static_cast<quint64>(info.size())) + memoryHex(0u);
}

void preloadStylePixmaps()
{
    static const bool done = [] {
        // The line edit's clear button at both its sizes, in the common style
        // all of Qt's styles build on.
        for (const QString& path : {QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-16.png"),
                                    QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-32.png")}) {
            const QString key = pixmapLoadCacheKey(path);
            QPixmap cached;
            if (QPixmapCache::find(key, &cached))
                continue;
            QImageReader reader(path, "png");
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            if (!image.isNull())
                QPixmapCache::insert(key, QPixmap::fromImage(image));
        }
        return true;
    }();
    Q_UNUSED(done);
}
