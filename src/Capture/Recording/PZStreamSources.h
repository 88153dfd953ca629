#pragma once
// The real sources of a recording on Wayland: the microphone and clock as
// ever, the pictures from the desktop's PipeWire stream of the screen.
#include "Capture/Recording/PZCaptureSources.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class PZStreamSources {
public:
    // `fd` (the portal's PipeWire connection) is duplicated: the caller keeps
    // its own. `area`: what the stream shows of the global screen.
    static PZCaptureSources sources(int fd, quint32 node, const QRect& area);

    // What a monitor's stream shows of the global screen: where the portal
    // placed it and of the size it gave; what it leaves out is taken from
    // `screen`, the screen the stream was asked for.
    static QRect streamArea(const std::optional<QPoint>& position, const QSize& size, const QRect& screen);
};
