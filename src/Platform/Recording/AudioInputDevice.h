#pragma once
// What AudioInput reads the microphone through: made by the media module,
// which brings the audio libraries, when a recording first asks for sound.
#include "Platform/Recording/AudioInput.h"

#include <memory>

class AudioInputDevice {
public:
    virtual ~AudioInputDevice() = default;

    // As AudioInput::start and stop.
    virtual bool start(AudioInput::Handlers handlers, QString* error) = 0;
    virtual void stop() = 0;
    // Whether the desktop has a sound input at all, now.
    virtual bool isAvailable() const = 0;

    // Nothing, with the reason, when the media module is missing.
    static std::unique_ptr<AudioInputDevice> create(QString* error);
};
