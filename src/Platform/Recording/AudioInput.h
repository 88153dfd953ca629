#pragma once
// The desktop's default microphone through Qt Multimedia. Lives on the thread
// that starts it (which must run an event loop); reports there.
#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QAudioSource;
class QIODevice;

class AudioInput {
public:
    struct Handlers {
        std::function<void(const QByteArray& samples, const QAudioFormat& format, qint64 timestampUs)> data;
        std::function<void(const QString& reason)> failed;
    };

    AudioInput();
    ~AudioInput();
    AudioInput(const AudioInput&) = delete;
    AudioInput& operator=(const AudioInput&) = delete;

    // False with a reason when there is no microphone. Samples are 16-bit or float,
    // stamped with when their first sample was heard, on clockUs().
    bool start(Handlers handlers, QString* error);
    void stop();

    // The monotonic clock of the time stamps, in microseconds.
    static qint64 clockUs();

private:
    void readAvailable();

    Handlers m_handlers;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    QAudioFormat m_format;
    qint64 m_framesRead = 0;
    // When the first frame was heard: sound never comes before it is heard, so
    // the earliest start any read allows (the sound server may hold seconds).
    qint64 m_firstFrameUs = 0;
};
