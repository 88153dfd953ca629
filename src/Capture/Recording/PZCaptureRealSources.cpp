/*
 * Bundles the real sources as functions, so nothing is opened here: each source is made when the
 * session calls for it. Time comes from the audio clock, which the session also falls back to.
 */
#include "Capture/Recording/PZCaptureRealSources.h"

#include "Capture/Recording/PZFrameTimerClock.h"
#include "Capture/Recording/PZMicrophoneSource.h"
#include "Capture/Recording/PZScreenFrameSource.h"
#include "Platform/Recording/AudioInput.h"

PZCaptureSources PZCaptureRealSources::sources()
{
    PZCaptureSources sources;
    sources.microphone = [] { return std::make_unique<PZMicrophoneSource>(); };
    sources.screen = [] { return std::make_unique<PZScreenFrameSource>(); };
    sources.clock = [] { return std::make_unique<PZFrameTimerClock>(); };
    sources.now = [] { return AudioInput::clockUs(); };
    sources.hasMicrophone = [] { return AudioInput::isAvailable(); };
    return sources;
}
