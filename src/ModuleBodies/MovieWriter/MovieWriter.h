#pragma once
// A QuickTime movie with one H.264 track and one AAC track, written through
// FFmpeg. Not thread-safe: every call on one thread (the caller's writing
// queue); status() alone may be read from anywhere.
#include <QImage>
#include <QString>
#include <atomic>
#include <memory>

struct AVPacket;

class MovieWriter {
public:
    enum class Status { Unknown,
                        Writing,
                        Completed,
                        Failed };
    enum class SampleFormat { Int16,
                              Float };
    static constexpr int kAudioSampleRate = 8000;

    MovieWriter();
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    // Creates the file. False with a reason when it cannot be made.
    bool open(const QString& path, QString* error);
    // Tracks are added before start(); each once.
    bool addVideo(int width, int height, qint64 bitRate, int keyFrameInterval, QString* error);
    // The sound as the microphone gives it; written at 8000 Hz, at most two channels.
    bool addAudio(int sampleRate, int channels, SampleFormat format, QString* error);
    bool hasVideo() const;
    bool hasAudio() const;
    int videoWidth() const;
    int videoHeight() const;

    // The most the finished file may take, trailer included; 0: no limit. Before start().
    void setSizeLimit(qint64 bytes);
    bool start(QString* error);
    Status status() const { return m_status.load(); }
    QString lastError() const { return m_error; }
    // A packet did not fit the size limit, or the disk: nothing more is taken,
    // and finish() ends the movie with what it has. Pictures are refused
    // before the sound: each leaves room for the sound of its time, which may
    // come later.
    bool isFull() const;
    // Full as the disk had no more room for it.
    bool isDiskFull() const;

    // Interleaved samples in the format given to addAudio.
    bool appendAudio(const void* samples, int frames);
    // The same at `microseconds` from the start: a gap before it is filled
    // with silence, and what would lie over sound already written is left out.
    bool appendAudioAt(const void* samples, int frames, qint64 microseconds);
    // Silence up to `milliseconds` of sound, when the sound is shorter.
    void padAudioTo(qint64 milliseconds);
    qint64 audioPositionMs() const;
    // `image` at `milliseconds` from the start; scaled to the track's size when it differs.
    bool appendVideo(const QImage& image, qint64 milliseconds);
    // Ends both tracks together: the last picture lasts until the sound ends.
    bool finish();
    // Removes the file when nothing was written (a plain file only).
    void discard();

private:
    struct Private;
    std::unique_ptr<Private> d;
    std::atomic<Status> m_status{Status::Unknown};
    QString m_error;

    bool fail(const QString& reason);
    bool refuseWhenFull();
    bool admit(const AVPacket* packet);
    bool soundIsFull() const;
    // The most the sound not yet written up to `milliseconds` of the movie takes.
    qint64 soundOwedBytes(qint64 milliseconds) const;
    bool writeAudioPacket();
    bool encodeAudioFrames(bool flush);
    bool writeVideoPacket(bool last);
    bool drainVideo();
};
