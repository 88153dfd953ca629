#pragma once
// The default microphone through Qt Multimedia, in pieces of about 20 ms, each
// stamped with when its first sample was heard.
#include "Platform/Recording/AudioInputDevice.h"

#include <QAudioFormat>

class QAudioSource;
class QIODevice;

class MediaAudioInput : public AudioInputDevice {
public:
    MediaAudioInput();
    ~MediaAudioInput() override;

    bool start(AudioInput::Handlers handlers, QString* error) override;
    void stop() override;

private:
    void readAvailable();

    AudioInput::Handlers m_handlers;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    QAudioFormat m_format;
    qint64 m_framesRead = 0;
    // When the first frame was heard: sound never comes before it is heard, so
    // the earliest start any read allows (the sound server may hold seconds).
    qint64 m_firstFrameUs = 0;
};
