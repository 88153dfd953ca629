#pragma once
// The real sources of a recording on Wayland: the microphone and clock as
// ever, the pictures from the desktop's PipeWire stream of the screen.
#include "Capture/Recording/PZCaptureSources.h"

#include <QPoint>

class PZStreamSources {
public:
    // `fd` (the portal's PipeWire connection) is duplicated: the caller keeps
    // its own. `origin`: where the stream's top left lies on the global screen.
    static PZCaptureSources sources(int fd, quint32 node, const QPoint& origin);
};
