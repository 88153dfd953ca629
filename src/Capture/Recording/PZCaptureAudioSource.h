#pragma once
// The microphone as the recording engine sees it. The engine calls start() and
// stop() on its audio queue; the source may report from any thread.
#include <QByteArray>
#include <QString>

struct PZCaptureAudioBuffer {
    enum class Format { Int16,
                        Float };
    QByteArray data;  // interleaved
    int sampleRate = 0;
    int channels = 0;
    Format format = Format::Int16;
    qint64 timestampUs = 0;  // when the first sample was heard, on the sources' clock (PZCaptureSources::now)

    int frameCount() const
    {
        const int bytes = format == Format::Float ? 4 : 2;
        return channels > 0 ? int(data.size() / (bytes * channels)) : 0;
    }
    qint64 durationUs() const { return sampleRate > 0 ? qint64(frameCount()) * 1000000 / sampleRate : 0; }
};

class PZCaptureAudioSourceClient {
public:
    virtual ~PZCaptureAudioSourceClient() = default;
    virtual void audioSourceDidStart() = 0;  // sound is coming
    virtual void audioSourceDidOutput(const PZCaptureAudioBuffer& buffer) = 0;
    virtual void audioSourceDidFail(const QString& reason) = 0;
};

class PZCaptureAudioSource {
public:
    virtual ~PZCaptureAudioSource() = default;
    // False with a reason when there is no microphone to open.
    virtual bool start(PZCaptureAudioSourceClient* client, QString* error) = 0;
    // Nothing is reported after it returns.
    virtual void stop() = 0;
};
