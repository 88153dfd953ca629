#pragma once
// The default microphone. "Started" is told with the first sound, since the
// sound server may take a moment to deliver any.
#include "Capture/Recording/PZCaptureAudioSource.h"
#include "Platform/Recording/AudioInput.h"

class PZMicrophoneSource : public PZCaptureAudioSource {
public:
    bool start(PZCaptureAudioSourceClient* client, QString* error) override;
    void stop() override;

private:
    AudioInput m_input;
    bool m_running = false;
};
