#pragma once
// The picture of the preview player: takes the player's frames and paints the
// newest one with the chosen gravity. `readyForDisplay`
// turns true with the first frame after reset().
#include <QImage>
#include <QWidget>

class PZMediaPlayerLayer : public QWidget {
    Q_OBJECT
public:
    enum VideoGravity { ResizeAspect,
                        ResizeAspectFill,
                        Resize };

    explicit PZMediaPlayerLayer(QWidget* parent = nullptr);
    ~PZMediaPlayerLayer() override;

    VideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(VideoGravity gravity);
    bool isReadyForDisplay() const { return m_ready; }
    // Forgets the picture, for a new movie.
    void reset();
    QImage currentImage() const { return m_image; }
    // The player's newest picture; a null one (the player tearing down) is ignored.
    void takeFrame(const QImage& frame);

    // Where a picture of `frameSize` is drawn in `bounds`; may reach beyond the
    // bounds for the fill gravity (the painter clips).
    static QRectF videoRect(const QSizeF& frameSize, const QRectF& bounds, VideoGravity gravity);

signals:
    void readyForDisplayChanged(bool ready);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    VideoGravity m_gravity = ResizeAspect;
    bool m_ready = false;
};
