#pragma once
// Where a recording gets its sound, pictures and ticks: a new set for each
// recording. The application uses PZCaptureRealSources; tests script their own.
#include "Capture/Recording/PZCaptureAudioSource.h"
#include "Capture/Recording/PZCaptureClock.h"
#include "Capture/Recording/PZCaptureFrameSource.h"

#include <QtGlobal>
#include <functional>
#include <memory>

struct PZCaptureSources {
    std::function<std::unique_ptr<PZCaptureAudioSource>()> microphone;
    std::function<std::unique_ptr<PZCaptureFrameSource>()> screen;
    std::function<std::unique_ptr<PZCaptureClock>()> clock;
    // The clock the sound is stamped on, in microseconds, from any thread:
    // pauses and the stop are placed on it, so that sound and picture keep together.
    std::function<qint64()> now;
    // Whether a microphone is there to start; none: the recording finds out when it starts one.
    std::function<bool()> hasMicrophone;
};
