#pragma once
// The picture of the preview player: takes the player's frames through a video
// sink and paints the newest one with the chosen gravity. `readyForDisplay`
// turns true with the first frame after reset().
#include <QImage>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

class PZMediaPlayerLayer : public QWidget {
    Q_OBJECT
public:
    enum VideoGravity { ResizeAspect,
                        ResizeAspectFill,
                        Resize };

    explicit PZMediaPlayerLayer(QWidget* parent = nullptr);
    ~PZMediaPlayerLayer() override;

    QVideoSink* videoSink() const { return m_sink; }
    VideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(VideoGravity gravity);
    bool isReadyForDisplay() const { return m_ready; }
    // Forgets the picture, for a new movie.
    void reset();
    QImage currentImage() const { return m_image; }

    // Where a picture of `frameSize` is drawn in `bounds`; may reach beyond the
    // bounds for the fill gravity (the painter clips).
    static QRectF videoRect(const QSizeF& frameSize, const QRectF& bounds, VideoGravity gravity);

signals:
    void readyForDisplayChanged(bool ready);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takeFrame(const QVideoFrame& frame);

    QVideoSink* m_sink = nullptr;
    QImage m_image;
    VideoGravity m_gravity = ResizeAspect;
    bool m_ready = false;
};
