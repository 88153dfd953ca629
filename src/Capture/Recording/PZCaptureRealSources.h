#pragma once
// The desktop's microphone, the X screen and a real quarter-second timer.
#include "Capture/Recording/PZCaptureSources.h"

class PZCaptureRealSources {
public:
    static PZCaptureSources sources();
};
