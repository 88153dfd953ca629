#include "Capture/Recording/PZRecordingLogo.h"

#include "Platform/Bundle.h"

#include <QPainter>

#include <algorithm>

namespace {
const QColor kBackground = QColor::fromRgbF(33 / 255.0, 33 / 255.0, 33 / 255.0, 0.75);
constexpr qreal kBoxShare = 0.8;
}

QImage PZRecordingLogo::imageForRecording(const QSize& size)
{
    return imageForRecording(size, Bundle::image(QStringLiteral("recording_videobackground_logo")));
}

QImage PZRecordingLogo::imageForRecording(const QSize& size, const QImage& logo)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    const QSizeF boxSize = QSizeF(size) * kBoxShare;
    const QRectF box(QPointF((size.width() - boxSize.width()) / 2, (size.height() - boxSize.height()) / 2), boxSize);
    const QRectF target = fittedRect(QSizeF(logo.size()), box);
    if (!logo.isNull() && !target.isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(target, logo);
    }
    return image;
}

QRectF PZRecordingLogo::fittedRect(const QSizeF& logo, const QRectF& box)
{
    if (logo.width() < 1 || logo.height() < 1 || box.width() < 1 || box.height() < 1)
        return QRectF(box.topLeft(), QSizeF(0, 0));
    // The larger ratio belongs to the tighter side, so dividing by it fits both. A 400x400 logo in
    // an 800x400 box gives max(0.5, 1) = 1 and keeps its size; a ratio below 1 enlarges the logo.
    const qreal scale = std::max(logo.width() / box.width(), logo.height() / box.height());
    const QSizeF fitted = logo / scale;
    return QRectF(QPointF(box.x() + (box.width() - fitted.width()) / 2, box.y() + (box.height() - fitted.height()) / 2), fitted);
}
