#pragma once
// The sound server's default microphone through Qt Multimedia, in pieces of about 20 ms, each
// stamped with when its first sample was heard.
#include "Platform/Recording/AudioInputDevice.h"

#include <QAudioFormat>
#include <QIODevice>
#include <QPointer>

class QAudioSource;

class MediaAudioInput : public AudioInputDevice {
public:
    MediaAudioInput();
    ~MediaAudioInput() override;

    bool start(AudioInput::Handlers handlers, QString* error) override;
    void stop() override;
    bool isAvailable() const override;

private:
    static constexpr int kWatchMs = 250;
    // Longer than the sound server ever holds sound back.
    static constexpr qint64 kSilentUs = 5000000;

    void readAvailable();
    // Tells once that the input has gone (an error, or stopped by itself).
    void checkFailed();

    AudioInput::Handlers m_handlers;
    std::unique_ptr<QAudioSource> m_source;
    // The source's own: it deletes it when the sound server goes away.
    QPointer<QIODevice> m_device;
    QAudioFormat m_format;
    qint64 m_framesRead = 0;
    qint64 m_lastReadUs = 0;
    bool m_started = false;
    bool m_failed = false;
    // When the first frame was heard: sound never comes before it is heard, so
    // the earliest start any read allows (the sound server may hold seconds).
    qint64 m_firstFrameUs = 0;
};
