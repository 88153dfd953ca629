/*
 * Keeps the newest frame and paints it over a black ground, scaled by the chosen gravity. The
 * first non-null frame after construction or reset() sends readiness once; later ones only replace
 * the image and ask for a repaint.
 */
#include "Capture/MediaPlayer/PZMediaPlayerLayer.h"

#include <QPainter>

PZMediaPlayerLayer::PZMediaPlayerLayer(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt no longer clears the background, so paintEvent must cover the whole rect; its black fill
    // does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PZMediaPlayerLayer::~PZMediaPlayerLayer() = default;

void PZMediaPlayerLayer::setVideoGravity(VideoGravity gravity)
{
    m_gravity = gravity;
    update();
}

void PZMediaPlayerLayer::reset()
{
    m_image = QImage();
    if (m_ready) {
        m_ready = false;
        emit readyForDisplayChanged(false);
    }
    update();
}

void PZMediaPlayerLayer::takeFrame(const QImage& frame)
{
    if (frame.isNull())
        return;
    m_image = frame;
    update();
    if (!m_ready) {
        m_ready = true;
        emit readyForDisplayChanged(true);
    }
}

QRectF PZMediaPlayerLayer::videoRect(const QSizeF& frameSize, const QRectF& bounds, VideoGravity gravity)
{
    if (gravity == Resize || frameSize.isEmpty() || bounds.isEmpty())
        return bounds;
    // A 1920x1080 frame in 400x400 bounds becomes 400x225 at y 87.5 when fitted, and about 711x400
    // with both sides cut when filling.
    const QSizeF size = frameSize.scaled(bounds.size(), gravity == ResizeAspect ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(), size.height());
}

void PZMediaPlayerLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull())
        return;
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(videoRect(QSizeF(m_image.size()), QRectF(rect()), m_gravity), m_image);
}
