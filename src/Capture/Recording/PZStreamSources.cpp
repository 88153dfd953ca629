/*
 * Takes the usual sources and replaces the screen one with a factory for frame sources fed by
 * PipeWire. The opener and closer it passes share one stream object, which lives as long as either
 * of them holds it.
 */
#include "Capture/Recording/PZStreamSources.h"

#include "Capture/Recording/PZCaptureRealSources.h"
#include "Capture/Recording/PZStreamFrameSource.h"
#include "Platform/Recording/PipeWireStream.h"

#include <unistd.h>

PZCaptureSources PZStreamSources::sources(int fd, quint32 node, const QRect& area)
{
    PZCaptureSources sources = PZCaptureRealSources::sources();
    sources.screen = [fd, node, area] {
        // The duplicate is made when the factory runs, not when sources returns, so fd has to stay
        // open until then.
        auto stream = std::make_shared<PipeWireStream>(fd >= 0 ? ::dup(fd) : -1, node);
        return std::make_unique<PZStreamFrameSource>(
            area,
            [stream](PZStreamFrameSource::Deliver deliver, QString* error) {
                return stream->start(std::move(deliver), error);
            },
            [stream] { stream->stop(); });
    };
    return sources;
}

QRect PZStreamSources::streamArea(const std::optional<QPoint>& position, const QSize& size, const QRect& screen)
{
    // Position and size fall back to the screen's independently of each other.
    return QRect(position.value_or(screen.topLeft()), size.isEmpty() ? screen.size() : size);
}
