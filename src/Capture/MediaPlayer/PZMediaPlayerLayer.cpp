#include "Capture/MediaPlayer/PZMediaPlayerLayer.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

PZMediaPlayerLayer::PZMediaPlayerLayer(QWidget* parent)
    : QWidget(parent)
    , m_sink(new QVideoSink(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &PZMediaPlayerLayer::takeFrame);
}

PZMediaPlayerLayer::~PZMediaPlayerLayer()
{
    disconnect(m_sink, nullptr, this, nullptr);
}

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

void PZMediaPlayerLayer::takeFrame(const QVideoFrame& frame)
{
    // The sink also hands over an empty frame when the pipeline is torn down.
    if (!frame.isValid())
        return;
    QImage image = frame.toImage();
    if (image.isNull())
        return;
    m_image = std::move(image);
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
