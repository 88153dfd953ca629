#pragma once
// Pictures of a rectangle cut from a stream of whole-screen frames, as a
// Wayland desktop gives them through its ScreenCast portal: the newest frame
// is kept, and each one that comes counts as a change. The stream itself is
// whatever `start` opens (PipeWire for the desktop, a test's own frames);
// frames may come on any thread. The pointer is in the frames where the
// stream draws it; windows cannot be left out of them.
#include "Capture/Recording/PZCaptureFrameSource.h"

#include <QImage>
#include <QMutex>
#include <QRect>
#include <functional>

class PZStreamFrameSource : public PZCaptureFrameSource {
public:
    using Deliver = std::function<void(const QImage& frame)>;
    // Opens the stream, frames to go to `deliver`; false, with the reason, when it cannot.
    using Opener = std::function<bool(Deliver deliver, QString* error)>;
    using Closer = std::function<void()>;

    // `area`: what the stream shows of the global screen; its frames may
    // have more pixels than the area has points (a scaled output).
    PZStreamFrameSource(const QRect& area, Opener open, Closer close);
    ~PZStreamFrameSource() override;

    bool start(const QRect& rect, const QList<quint32>& exceptWindows, std::function<void()> changed,
               QString* error) override;
    QImage capture() override;
    bool hasPicture() const override;
    void stop() override;

    // The pixels of a frame of `framePixels`, showing `area`, that show `rect` (global).
    static QRect frameRect(const QRect& rect, const QRect& area, const QSize& framePixels);
    // The part of `frame`, showing `area`, that shows `rect` (global), at one
    // pixel per point; outside the frame it is black.
    static QImage cut(const QImage& frame, const QRect& area, const QRect& rect);

private:
    void deliver(const QImage& frame);

    QRect m_area;
    Opener m_open;
    Closer m_close;
    mutable QMutex m_lock;
    QImage m_frame;
    QRect m_rect;
    std::function<void()> m_changed;
    bool m_running = false;
};
