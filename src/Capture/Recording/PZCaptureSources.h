#pragma once
// Where a recording gets its sound, pictures and ticks: a new set for each
// recording. The application uses PZCaptureRealSources; tests script their own.
#include "Capture/Recording/PZCaptureAudioSource.h"
#include "Capture/Recording/PZCaptureClock.h"
#include "Capture/Recording/PZCaptureFrameSource.h"

#include <functional>
#include <memory>

struct PZCaptureSources {
    std::function<std::unique_ptr<PZCaptureAudioSource>()> microphone;
    std::function<std::unique_ptr<PZCaptureFrameSource>()> screen;
    std::function<std::unique_ptr<PZCaptureClock>()> clock;
};
