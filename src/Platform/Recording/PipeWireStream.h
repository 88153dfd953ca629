#pragma once
// One PipeWire video stream read on PipeWire's own thread: the ScreenCast
// portal's stream of the screen, over the connection the portal opened.
// Frames come as pictures in memory, one pixel per point of the stream.
// libpipewire is opened at the first stream, not linked.
#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class PipeWireStream {
public:
    using Frame = std::function<void(const QImage& frame)>;

    // Takes `fd`, the portal's PipeWire connection, and closes it when done.
    PipeWireStream(int fd, quint32 node);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;

    // `frame` runs on PipeWire's thread for each picture, until stop() returns.
    bool start(Frame frame, QString* error);
    void stop();

    // The picture's form for a raw video format of the stream; Invalid for one we do not read.
    static QImage::Format imageFormatFor(unsigned spaVideoFormat);

    struct Private;

private:
    std::unique_ptr<Private> d;
};
