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
#include <QPoint>
#include <QRect>
#include <functional>

class PZStreamFrameSource : public PZCaptureFrameSource {
public:
    using Deliver = std::function<void(const QImage& frame)>;
    // Opens the stream, frames to go to `deliver`; false, with the reason, when it cannot.
    using Opener = std::function<bool(Deliver deliver, QString* error)>;
    using Closer = std::function<void()>;

    // `origin`: where the stream's top left lies on the global screen.
    PZStreamFrameSource(const QPoint& origin, Opener open, Closer close);
    ~PZStreamFrameSource() override;

    bool start(const QRect& rect, const QList<quint32>& exceptWindows, std::function<void()> changed,
               QString* error) override;
    QImage capture() override;
    void stop() override;

    // The part of `frame` that shows `rect` (global), `origin` being the
    // frame's place; outside the frame it is black.
    static QImage cut(const QImage& frame, const QPoint& origin, const QRect& rect);

private:
    void deliver(const QImage& frame);

    QPoint m_origin;
    Opener m_open;
    Closer m_close;
    QMutex m_lock;
    QImage m_frame;
    QRect m_rect;
    std::function<void()> m_changed;
    bool m_running = false;
};
