#pragma once
// The desktop's default microphone through Qt Multimedia. Lives on the thread
// that starts it (which must run an event loop); reports there.
#include <QAudioFormat>
#include <QByteArray>
#include <QElapsedTimer>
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

    // False with a reason when there is no microphone. Samples are 16-bit or float.
    bool start(Handlers handlers, QString* error);
    void stop();

private:
    void readAvailable();

    Handlers m_handlers;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_device = nullptr;
    QAudioFormat m_format;
    QElapsedTimer m_clock;
    qint64 m_framesRead = 0;
};
