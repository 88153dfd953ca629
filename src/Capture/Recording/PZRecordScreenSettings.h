#pragma once
// Picture and sound of the capture-input recorder for one area: the area's
// size, one bit per pixel a second, a few frames a second with a key frame
// every second, mono sound at 8000 Hz and the user's size limit. The screen
// input's shortest frame duration caps the frame rate.
#include <QRectF>
#include <QtGlobal>

class PZCaptureScreenSession;

class PZRecordScreenSettings {
public:
    // `value` over `timescale` seconds.
    struct FrameDuration {
        qint64 value = 0;
        qint32 timescale = 0;
        // 0 for a duration without a timescale.
        double seconds() const { return timescale > 0 ? double(value) / timescale : 0; }
        bool operator==(const FrameDuration& other) const
        {
            return value == other.value && timescale == other.timescale;
        }
    };

    static constexpr float kFrameRate = 4;
    static constexpr int kAudioSampleRate = 8000;
    static constexpr int kAudioChannels = 1;

    PZRecordScreenSettings(const QRectF& cropRect, float frameRate, quint64 maximumFileSize);

    int videoWidth() const { return m_width; }
    int videoHeight() const { return m_height; }
    qint64 averageBitRate() const { return m_averageBitRate; }
    int maxKeyFrameInterval() const { return int(m_frameRate); }
    // The shortest and the longest frame duration alike: one frame per 1/rate.
    FrameDuration frameDuration() const { return frameDurationForRate(m_frameRate); }
    int audioSampleRate() const { return kAudioSampleRate; }
    int audioChannels() const { return kAudioChannels; }
    quint64 maximumFileSize() const { return m_maximumFileSize; }

    FrameDuration screenInputMinFrameDuration() const { return m_screenInputMinFrameDuration; }
    void setScreenInputMinFrameDuration(const FrameDuration& duration) { m_screenInputMinFrameDuration = duration; }
    float maximumScreenInputFramerate() const { return rateForFrameDuration(m_screenInputMinFrameDuration); }
    // What the recording gets: the frame rate, no more than the screen input gives.
    float effectiveFrameRate() const;

    // Gives the session what it needs before it records.
    void apply(PZCaptureScreenSession& session) const;

    // One frame every 1/rate seconds, the rate truncated to whole frames.
    static FrameDuration frameDurationForRate(float rate);
    // Frames per second for a duration; 0 when the duration is not positive.
    static float rateForFrameDuration(const FrameDuration& duration);

private:
    int m_width;
    int m_height;
    qint64 m_averageBitRate;
    float m_frameRate;
    quint64 m_maximumFileSize;
    FrameDuration m_screenInputMinFrameDuration{1, 60};
};
