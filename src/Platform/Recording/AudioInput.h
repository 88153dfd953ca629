#pragma once
// The desktop's default microphone, read through the media module (loaded with
// the first recording that asks for sound). Lives on the thread that starts it
// (which must run an event loop); reports there.
#include <QAudioFormat>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class AudioInputDevice;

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

    // False with a reason when there is no microphone or no media module.
    // Samples are 16-bit or float, stamped with when their first sample was
    // heard, on clockUs().
    bool start(Handlers handlers, QString* error);
    void stop();
    // Whether there is a microphone to record from, asked of the desktop at once.
    static bool isAvailable();

    // The monotonic clock of the time stamps, in microseconds. Inline, so the
    // media module reads the same clock without needing this library.
    static qint64 clockUs()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

private:
    std::unique_ptr<AudioInputDevice> m_device;
};
