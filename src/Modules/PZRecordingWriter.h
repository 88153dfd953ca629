#pragma once
// The recorder's movie writer as the recording engine holds it: one H.264
// track and one AAC track in a QuickTime movie. The coders live in the movie
// writer module, loaded on the first recording, so a start never maps them.
// Every call on one thread (the engine's writing queue).
#include <QImage>
#include <QString>

#include <memory>

class PZRecordingWriter {
public:
    enum class SampleFormat { Int16,
                              Float };

    virtual ~PZRecordingWriter() = default;

    // A new writer from the module; null with the reason in `error` when the
    // module cannot be loaded.
    static std::unique_ptr<PZRecordingWriter> create(QString* error);

    // Creates the file. False with a reason when it cannot be made.
    virtual bool open(const QString& path, QString* error) = 0;
    // Tracks are added before start(); each once.
    virtual bool addVideo(int width, int height, qint64 bitRate, int keyFrameInterval, QString* error) = 0;
    // The sound as the microphone gives it.
    virtual bool addAudio(int sampleRate, int channels, SampleFormat format, QString* error) = 0;
    // The most the finished file may take, trailer included; 0: no limit. Before start().
    virtual void setSizeLimit(qint64 bytes) = 0;
    virtual bool start(QString* error) = 0;
    virtual QString lastError() const = 0;
    // An append was refused as it would take the finished file past the size
    // limit, or past the room on its disk: nothing more is taken, and finish()
    // ends the movie within it.
    virtual bool isFull() const = 0;
    // Full as the disk had no more room: the movie still ends whole with what it has.
    virtual bool isDiskFull() const = 0;

    // Interleaved samples in the format given to addAudio, at `microseconds`
    // from the start: a gap before them is filled with silence, and what would
    // lie over sound already written is left out.
    virtual bool appendAudioAt(const void* samples, int frames, qint64 microseconds) = 0;
    // Silence up to `milliseconds` of sound, when the sound is shorter.
    virtual void padAudioTo(qint64 milliseconds) = 0;
    // `image` at `milliseconds` from the start.
    virtual bool appendVideo(const QImage& image, qint64 milliseconds) = 0;
    // Ends both tracks together.
    virtual bool finish() = 0;
    // Removes the file when nothing was written.
    virtual void discard() = 0;
};
