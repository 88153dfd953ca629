#pragma once
// The screen as the recording engine sees it: pictures of one rectangle and
// word of changes inside it. Every call on the engine's video queue.
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>

class PZCaptureFrameSource {
public:
    virtual ~PZCaptureFrameSource() = default;
    // `changed` may be called on any thread, until stop() returns.
    virtual bool start(const QRect& rect, const QList<quint32>& exceptWindows, std::function<void()> changed,
                       QString* error)
        = 0;
    // The rectangle as it is now, with the pointer drawn; null when it cannot be taken.
    virtual QImage capture() = 0;
    // False while no picture can be taken yet (a stream before its first
    // frame); `changed` is called when the first one comes.
    virtual bool hasPicture() const { return true; }
    virtual void stop() = 0;
};
