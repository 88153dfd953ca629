#pragma once
// Records one rectangle of the screen and the default microphone into a
// QuickTime movie. Writing is driven by the sound: the movie starts with the
// first microphone buffer after startRecording(). Sound, pictures and ticks
// come from PZCaptureSources; the movie is written on "Movie Writing Queue".
// Called on the thread it lives on; its delegate is told on its queues.
#include "Capture/Recording/PZCaptureAudioSource.h"
#include "Capture/Recording/PZCaptureScreenSessionDelegate.h"
#include "Capture/Recording/PZCaptureSources.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

class PZRecordingWriter;
class PZSerialQueue;
class QScreen;

class PZCaptureScreenSession : public QObject, private PZCaptureAudioSourceClient {
    Q_OBJECT
public:
    enum Status : unsigned { Idle = 0,
                             Stopped = 1,
                             Recording = 2,
                             Paused = 3 };
    enum ErrorCode : unsigned { NoError = 0,
                                SizeLimit = 1,
                                WriterFailure = 2,
                                NothingRecorded = 3,
                                // The sound input went away: the movie ends where it did.
                                MicrophoneLost = 4,
                                // The disk ran low: the movie ends there, with what it has.
                                DiskFull = 5 };
    static constexpr qint64 kMinimumFreeSpace = 64LL * 1024 * 1024;

    explicit PZCaptureScreenSession(QObject* parent = nullptr);
    ~PZCaptureScreenSession() override;  // stops a running recording and lets it finish

    void setDelegate(PZCaptureScreenSessionDelegate* delegate) { m_delegate = delegate; }
    PZCaptureScreenSessionDelegate* delegate() const { return m_delegate.get(); }
    // Tests give scripted sources; by default the real ones.
    void setSources(PZCaptureSources sources);

    void setMaximumFileSize(quint64 bytes) { m_maximumFileSize = bytes; }
    quint64 maximumFileSize() const { return m_maximumFileSize; }
    // Free space the disk of the movie keeps: a recording does not start
    // below it and stops when the disk gets there. 0: not watched.
    void setMinimumFreeSpace(qint64 bytes) { m_minimumFreeSpace = bytes; }
    bool hasRoomToRecord(const QString& folder) const;
    void setFrameRate(float rate) { m_frameRate = rate; }
    float frameRate() const { return m_frameRate; }
    void setExceptWinodwArray(const QList<quint32>& windows) { m_exceptWindows = windows; }
    QList<quint32> exceptWinodwArray() const { return m_exceptWindows; }
    // Bits per second of the picture; 0 leaves it to the size of the rectangle.
    void setAverageBitRate(qint64 bitsPerSecond) { m_averageBitRate = bitsPerSecond; }
    // 1 mixes the microphone down to mono; 0 keeps its channels (at most two).
    void setAudioChannels(int channels) { m_audioChannels = channels; }
    int audioChannels() const { return m_audioChannels; }
    // How long the microphone may stay silent after starting before it counts as missing.
    void setMicrophoneTimeout(int milliseconds) { m_microphoneTimeout = milliseconds; }

    // `rect` in global screen coordinates.
    void recordToPath(const QString& path, const QRectF& rect, QScreen* screen);
    void startRecording();
    void pauseRecording();
    void resumeRecording();
    void stopRecording();
    // Stops a running recording and returns once its movie is finished (the
    // finish is told as ever), or past `timeoutMs` once it is given up: then
    // its file is removed and errorCode() is WriterFailure. For quit, which
    // may leave no later turn of the loop.
    void stopAndWait(int timeoutMs);
    bool isFinished() const { return m_finished.load(); }

    unsigned status() const { return m_status.load(); }
    unsigned errorCode() const { return m_errorCode.load(); }
    QString filePath() const { return m_filePath; }
    QSize frameSize() const { return m_frameSize; }
    qint64 averageBitRate() const { return m_bitRate; }
    int keyFrameInterval() const;
    double countRecordedDuration() const;
    float audioPowerLevels() const;

    // Whether its sources have a microphone to record from, asked at once.
    bool hasMicrophone() const { return !m_sources.hasMicrophone || m_sources.hasMicrophone(); }

    // For tests: returns once every block queued so far has run.
    void waitForPendingWrites();

    // Picture size of a rectangle: whole pixels, even for H.264.
    static QSize frameSizeForRect(const QRectF& rect);

private:
    // PZCaptureAudioSourceClient, from any thread
    void audioSourceDidStart() override;
    void audioSourceDidOutput(const PZCaptureAudioBuffer& buffer) override;
    void audioSourceDidFail(const QString& reason) override;

    void startCaptureAudio();
    void startCaptureVideo();
    void pictureArrived();
    void tellReadyOnceBothRun();
    void handleAudio(const PZCaptureAudioBuffer& buffer);
    void placeAudio(const PZCaptureAudioBuffer& buffer);
    void closeSpan(qint64 atUs);
    qint64 now() const;
    void tick(int quarters);
    void frameStep(const QImage& image, int quarters);
    void checkFileSize();
    void sizeLimitReached();
    void writerRefused();
    void checkFreeSpace();
    // The movie's disk has no more room: the movie stops with what it has.
    void diskFullReached();
    void writerFailed();
    void checkDrained();
    void endAudioSide();
    void audioSideStopped();
    void videoSideStopped();
    void finishWriting();
    bool keepsWriting() const;
    bool videoInputReady() const;
    void tellError(const PZCaptureError& error);
    void joinQueues();
    void cancelWriting();

    PZDelegatePointer<PZCaptureScreenSessionDelegate> m_delegate;
    PZCaptureSources m_sources;
    quint64 m_maximumFileSize = 0;
    qint64 m_minimumFreeSpace = kMinimumFreeSpace;
    QElapsedTimer m_spaceChecked;  // on the writing queue
    float m_frameRate = 0;
    QList<quint32> m_exceptWindows;
    int m_microphoneTimeout = 3000;
    qint64 m_averageBitRate = 0;
    std::atomic<int> m_audioChannels{0};

    QString m_filePath;
    QRectF m_captureRect;
    QSize m_frameSize;
    qint64 m_bitRate = 0;

    QMutex m_lock;
    std::atomic<unsigned> m_status{Idle};
    std::atomic<unsigned> m_errorCode{NoError};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_pause{false};
    std::atomic<bool> m_checkFile{false};
    std::atomic<bool> m_audioPaused{false};
    std::atomic<bool> m_videoPaused{false};
    std::atomic<bool> m_audioStoped{false};
    std::atomic<bool> m_videoStoped{false};
    std::atomic<bool> m_videoRefreshed{false};
    std::atomic<bool> m_readyToRecordAudio{false};
    std::atomic<bool> m_microphoneReady{false};
    std::atomic<bool> m_pictureReady{false};
    std::atomic<bool> m_toldReady{false};
    std::atomic<bool> m_writerStartRequested{false};
    std::atomic<bool> m_writerWriting{false};
    std::atomic<bool> m_writerFailed{false};
    std::atomic<bool> m_finished{true};
    std::atomic<bool> m_draining{false};
    std::atomic<bool> m_audioEnded{false};
    std::atomic<bool> m_microphoneLost{false};
    std::atomic<qint64> m_drainUntilUs{0};
    std::atomic<qint64> m_heardUntilUs{0};  // the end of the last sound handled
    std::atomic<qint64> m_pausedAtUs{0};
    std::atomic<bool> m_videoTimerActive{false};
    std::atomic<float> m_lastAmplitude{0};
    std::atomic<int> m_tickCount{0};
    std::atomic<int> m_frameCount{0};
    std::atomic<int> m_firstTick{0};
    std::atomic<bool> m_firstTickTaken{false};
    std::atomic<int> m_recordedQuarters{0};

    // Used on the writing queue only.
    std::unique_ptr<PZRecordingWriter> m_writer;
    // Where sound heard between two instants of the sources' clock goes in the
    // movie: one span from the start to the first pause, one from each resume
    // (at the picture clock) to the next pause or the stop.
    struct Span {
        qint64 fromUs = 0;
        qint64 untilUs = 0;
        qint64 movieUs = 0;
    };
    QList<Span> m_spans;
    qint64 m_stopMovieUs = -1;
    // Pictures go on a quarter-second grid from where the current span starts in the movie.
    qint64 m_spanMovieMs = 0;
    qint64 m_spanQuarters = 0;
    int m_picturesWritten = 0;
    std::atomic<bool> m_hasWriter{false};
    // Used on the audio queue only.
    std::unique_ptr<PZCaptureAudioSource> m_microphone;
    // Used on the video queue only.
    std::unique_ptr<PZCaptureFrameSource> m_screen;
    std::unique_ptr<PZCaptureClock> m_clock;

    std::unique_ptr<PZSerialQueue> m_writingQueue;
    std::unique_ptr<PZSerialQueue> m_audioQueue;
    std::unique_ptr<PZSerialQueue> m_videoQueue;
};
