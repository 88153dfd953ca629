/*
 * Records a screen rectangle and the microphone into one movie over three serial queues: sound,
 * pictures and writing. The first two take in data and pass blocks to the writing queue, where the
 * writer is used. After recordToPath() and startRecording(), the next usable sound buffer starts
 * the writer. Sound is then placed by its timestamp within spans of recorded time, pictures by
 * counted quarter seconds; a pause closes a span and a resume opens another. A stop lets late
 * sound drain, and the side that ends last runs finishWriting().
 */
#include "Capture/Recording/PZCaptureScreenSession.h"

#include "Capture/Recording/PZCaptureRealSources.h"
#include "Threading/PZSerialQueue.h"
#include "Modules/PZRecordingWriter.h"
#include "Platform/Recording/AudioInput.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kQuarterMs = 250;
// How long quitting waits for the movie to be finished.
constexpr int kFinishWaitMs = 10000;
// How long a stop waits for the sound the microphone still holds.
constexpr int kDrainMs = 3000;
// How often the free space of the movie's disk is read while it is written.
constexpr int kSpaceCheckMs = 1000;

// Root mean square over the samples of every channel. 16-bit samples are scaled to -1..1 so that
// both formats read alike: a steady 16384 gives 0.5.
float amplitude(const PZCaptureAudioBuffer& buffer)
{
    const int count = buffer.frameCount() * buffer.channels;
    if (count <= 0)
        return 0;
    double sum = 0;
    if (buffer.format == PZCaptureAudioBuffer::Format::Float) {
        const auto* samples = reinterpret_cast<const float*>(buffer.data.constData());
        for (int i = 0; i < count; ++i)
            sum += double(samples[i]) * samples[i];
    } else {
        const auto* samples = reinterpret_cast<const qint16*>(buffer.data.constData());
        for (int i = 0; i < count; ++i) {
            const double value = samples[i] / 32768.0;
            sum += value * value;
        }
    }
    return float(std::sqrt(sum / count));
}

// The mean of the channels of every frame.
template <typename Sample>
QByteArray mixFrames(const QByteArray& data, int channels, int frames)
{
    QByteArray mixed(qsizetype(frames) * qsizetype(sizeof(Sample)), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const Sample*>(data.constData());
    auto* out = reinterpret_cast<Sample*>(mixed.data());
    for (int frame = 0; frame < frames; ++frame) {
        // Summed as double, so loud 16-bit samples cannot overflow: 30000 and 32000 give 31000.
        double sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += in[frame * channels + channel];
        out[frame] = Sample(sum / channels);
    }
    return mixed;
}

// Rate, format and timestamp carry over and the number of frames stays the same, so the sound
// keeps its place and length.
PZCaptureAudioBuffer mixedToMono(const PZCaptureAudioBuffer& buffer)
{
    PZCaptureAudioBuffer mono = buffer;
    mono.channels = 1;
    mono.data = buffer.format == PZCaptureAudioBuffer::Format::Float
        ? mixFrames<float>(buffer.data, buffer.channels, buffer.frameCount())
        : mixFrames<qint16>(buffer.data, buffer.channels, buffer.frameCount());
    return mono;
}

}  // namespace

PZCaptureScreenSession::PZCaptureScreenSession(QObject* parent)
    : QObject(parent)
    , m_sources(PZCaptureRealSources::sources())
{
}

PZCaptureScreenSession::~PZCaptureScreenSession()
{
    // Blocks on the queues use this object's members, so the recording must end and the queues be
    // joined before those are destroyed.
    stopAndWait(kFinishWaitMs);
    joinQueues();
}

// Blocks the calling thread and polls, since m_finished is set on the writing queue. When the time
// runs out the movie is discarded, not kept in part.
void PZCaptureScreenSession::stopAndWait(int timeoutMs)
{
    if (m_status == Recording || m_status == Paused)
        stopRecording();
    // Also after a stop: the sound still held back is being drained into the movie.
    QDeadlineTimer deadline(timeoutMs);
    while (!m_finished && !deadline.hasExpired())
        QThread::msleep(5);
    if (!m_finished)
        cancelWriting();
}

void PZCaptureScreenSession::cancelWriting()
{
    qWarning("the movie was not finished in time: %s", qPrintable(m_filePath));
    // The microphone reports nothing once it is stopped; the writer is done
    // with after that, so no late sound reaches a session that is going.
    if (m_audioQueue)
        m_audioQueue->sync([this] { endAudioSide(); });
    if (m_writingQueue)
        m_writingQueue->sync([this] {
            // Looked at again here: endAudioSide() above may have queued the ordinary finish ahead
            // of this block.
            if (m_finished)
                return;
            if (m_writer)
                m_writer->discard();
            m_writer.reset();
            m_hasWriter = false;
            m_writerWriting = false;
            m_errorCode = WriterFailure;
            m_finished = true;
        });
}

// To be called before recordToPath(), whose queues read m_sources without a lock.
void PZCaptureScreenSession::setSources(PZCaptureSources sources)
{
    m_sources = std::move(sources);
}

void PZCaptureScreenSession::joinQueues()
{
    // The sides hand their last blocks on to the writing queue: join it last.
    m_audioQueue.reset();
    m_videoQueue.reset();
    m_writingQueue.reset();
}

// Rounds each side down to an even number: 641 by 481 becomes 640 by 480.
QSize PZCaptureScreenSession::frameSizeForRect(const QRectF& rect)
{
    return QSize(int(rect.width()) & ~1, int(rect.height()) & ~1);
}

int PZCaptureScreenSession::keyFrameInterval() const
{
    return m_frameRate > 0 ? int(m_frameRate) : 4;
}

// Runs on whichever thread met the error, such as the sound queue, the writing queue or the caller
// of recordToPath(), so a delegate cannot count on the main thread.
void PZCaptureScreenSession::tellError(const PZCaptureError& error)
{
    qWarning("recording: %s", qPrintable(error.message));
    if (auto* delegate = m_delegate.get())
        delegate->captureScreenSessionRuntimeErrorDidOccur(this, error);
}

void PZCaptureScreenSession::recordToPath(const QString& path, const QRectF& rect, QScreen* screen)
{
    qDebug("recordToPath");
    if (!screen || rect.isEmpty() || m_status == Recording || m_status == Paused)
        return;
    // What the last recording still had queued runs to its end first.
    joinQueues();

    // The old queues are gone by now, so none of their blocks can touch the state while it is
    // reset.
    m_captureRect = rect;
    m_filePath = path;
    m_frameSize = frameSizeForRect(rect);
    // Without a set rate it is 0.6 bits for each pixel of the rectangle: 1000 by 500 gives 300000.
    m_bitRate = m_averageBitRate > 0 ? m_averageBitRate : qint64(rect.width() * rect.height() * double(0.6f));
    m_audioStoped = false;
    m_videoStoped = false;
    m_audioPaused = false;
    m_videoPaused = false;
    m_readyToRecordAudio = false;
    m_microphoneReady = false;
    m_pictureReady = false;
    m_toldReady = false;
    m_pause = false;
    m_writerStartRequested = false;
    m_writerWriting = false;
    m_writerFailed = false;
    m_finished = false;
    m_draining = false;
    m_audioEnded = false;
    m_microphoneLost = false;
    m_heardUntilUs = 0;
    m_videoRefreshed = false;
    m_lastAmplitude = 0;
    m_tickCount = 0;
    m_frameCount = 0;
    m_firstTick = 0;
    m_firstTickTaken = false;
    m_recordedQuarters = 0;
    m_errorCode = NoError;
    m_checkFile = true;
    // An invalid timer makes the first checkFreeSpace() read the disk at once.
    m_spaceChecked.invalidate();
    m_spans.clear();
    // No span has been closed yet; finishWriting() pads the sound only when this is above 0.
    m_stopMovieUs = -1;
    m_spanMovieMs = 0;
    m_spanQuarters = 0;
    m_picturesWritten = 0;
    {
        QMutexLocker locker(&m_lock);
        m_started = false;
    }

    m_writingQueue = std::make_unique<PZSerialQueue>(QStringLiteral("Movie Writing Queue"));
    QString writerError;
    bool opened = false;
    // Waited for, because the block fills locals of this function and the result decides what
    // follows.
    m_writingQueue->sync([this, &writerError, &opened] {
        m_writer = PZRecordingWriter::create(&writerError);
        opened = m_writer && m_writer->open(m_filePath, &writerError);
        if (!opened)
            m_writer.reset();
        else
            // The 92 % check stops the recording; the writer keeps the finished file within the limit.
            m_writer->setSizeLimit(qint64(std::min<quint64>(m_maximumFileSize, std::numeric_limits<qint64>::max())));
    });
    // Tells the sound queue whether there is a writer, without its reading a pointer that belongs
    // to the writing queue. A failed open does not end the call: a later stop still goes through
    // finishWriting(), which then reports NothingRecorded.
    m_hasWriter = opened;
    if (!opened)
        tellError({PZCaptureError::NoWriter, QStringLiteral("The movie cannot be written: %1").arg(writerError)});

    startCaptureAudio();
    startCaptureVideo();
    m_status = Recording;
}

void PZCaptureScreenSession::startCaptureAudio()
{
    qDebug("startCaptureAudio");
    m_audioQueue = std::make_unique<PZSerialQueue>(QStringLiteral("AudioDataOutputQueue"));
    m_audioQueue->async([this] {
        QString error;
        m_microphone = m_sources.microphone ? m_sources.microphone() : nullptr;
        // The movie starts on a sound buffer, so without a microphone none is written; the session
        // then just waits for a stop.
        if (!m_microphone || !m_microphone->start(this, &error)) {
            m_microphone.reset();
            tellError({PZCaptureError::NoMicrophone,
                       QStringLiteral("No microphone to record from%1").arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error)});
            return;
        }
        // Only a report: the microphone stays open, and sound that comes later can still start the
        // movie.
        QTimer::singleShot(m_microphoneTimeout, m_audioQueue->context(), [this] {
            if (!m_microphoneReady && m_microphone)
                tellError({PZCaptureError::MicrophoneFailed, QStringLiteral("The microphone gives no sound.")});
        });
    });
}

void PZCaptureScreenSession::startCaptureVideo()
{
    qDebug("startCaptureVideo");
    QString error;
    bool added = false;
    m_writingQueue->sync([this, &error, &added] {
        added = m_writer && m_writer->addVideo(m_frameSize.width(), m_frameSize.height(), m_bitRate, keyFrameInterval(), &error);
    });
    if (!added) {
        // Nothing will tick: the video side counts as stopped at once.
        m_videoStoped = true;
        // Counts as arrived, or the ready report would wait for a picture that never comes.
        pictureArrived();
        // Without a writer, recordToPath() has already told NoWriter.
        if (m_hasWriter)
            tellError({PZCaptureError::NoVideoInput, QStringLiteral("The picture track cannot be added: %1").arg(error)});
        return;
    }
    m_videoQueue = std::make_unique<PZSerialQueue>(QStringLiteral("VideoOutputQueue"));
    bool started = false;
    m_videoQueue->sync([this, &error, &started] {
        m_screen = m_sources.screen ? m_sources.screen() : nullptr;
        m_clock = m_sources.clock ? m_sources.clock() : nullptr;
        started = m_screen && m_clock
            && m_screen->start(
                m_captureRect.toAlignedRect(), m_exceptWindows,
                [this] {
                    m_videoRefreshed = true;
                    pictureArrived();
                },
                &error);
        if (!started) {
            m_screen.reset();
            m_clock.reset();
            return;
        }
        // A source without a picture yet reports through the callback above when its first one
        // comes.
        if (m_screen->hasPicture())
            pictureArrived();
        m_videoTimerActive = true;
        // Ticks may come from any thread, so they are passed to the video queue, where they take
        // turns with starting and stopping. The pointer is copied so that a tick does not read
        // m_videoQueue itself; the cancel() in stopRecording() ends the ticks before that queue is
        // deleted.
        PZSerialQueue* queue = m_videoQueue.get();
        m_clock->start([this, queue](int quarters) { queue->async([this, quarters] { tick(quarters); }); });
    });
    if (!started) {
        m_videoStoped = true;
        pictureArrived();
        tellError({PZCaptureError::NoVideoInput, QStringLiteral("The screen cannot be recorded: %1").arg(error)});
    }
}

// Only raises a flag; handleAudio() acts on it at the next buffer. recordToPath() lowers it, so a
// call made before that one is lost.
void PZCaptureScreenSession::startRecording()
{
    QMutexLocker locker(&m_lock);
    m_started = true;
}

// ---- sound ---------------------------------------------------------------

void PZCaptureScreenSession::audioSourceDidStart()
{
    if (!m_audioQueue)
        return;
    m_audioQueue->async([this] {
        if (m_microphoneReady.exchange(true))
            return;
        qDebug("the microphone is running");
        tellReadyOnceBothRun();
    });
}

void PZCaptureScreenSession::pictureArrived()
{
    if (m_pictureReady.exchange(true))
        return;
    tellReadyOnceBothRun();
}

// A stream may give its first picture after the sound runs: a recording
// started before it would begin, or be, without pictures.
void PZCaptureScreenSession::tellReadyOnceBothRun()
{
    // m_toldReady is claimed last, once both sides run. The exchange lets one caller through when
    // sound and picture arrive together on different threads.
    if (!m_microphoneReady || !m_pictureReady || m_toldReady.exchange(true))
        return;
    if (auto* delegate = m_delegate.get())
        delegate->captureScreenSessionDidReadyToRecordingToPath(this, m_filePath);
}

void PZCaptureScreenSession::audioSourceDidOutput(const PZCaptureAudioBuffer& buffer)
{
    if (m_audioQueue)
        m_audioQueue->async([this, buffer] {
            handleAudio(m_audioChannels == 1 && buffer.channels > 1 ? mixedToMono(buffer) : buffer);
        });
}

void PZCaptureScreenSession::audioSourceDidFail(const QString& reason)
{
    if (!m_audioQueue)
        return;
    m_audioQueue->async([this, reason] {
        tellError({PZCaptureError::MicrophoneFailed, QStringLiteral("The microphone failed: %1").arg(reason)});
        // Each failure is told, but the ending below is set off once.
        if (!m_microphone || m_microphoneLost.exchange(true))
            return;
        // No more sound will come: the recording ends with what it has.
        unsigned none = NoError;
        // The first reason stands: a size limit or full disk already noted is not replaced.
        m_errorCode.compare_exchange_strong(none, MicrophoneLost);
        QMetaObject::invokeMethod(this, &PZCaptureScreenSession::stopRecording, Qt::QueuedConnection);
        // A stop is already waiting for sound that will not come, so the side ends now instead of
        // after kDrainMs.
        if (m_draining)
            endAudioSide();
    });
}

// Runs on the sound queue for each buffer and moves through stages: add the sound track, wait for
// startRecording(), start the writer, then pass buffers to placeAudio(). After a stop, late
// buffers take the short way through the draining branch.
void PZCaptureScreenSession::handleAudio(const PZCaptureAudioBuffer& buffer)
{
    if (!m_microphone || !m_hasWriter || buffer.frameCount() <= 0)
        return;
    m_lastAmplitude = amplitude(buffer);
    if (m_draining) {
        // The stop has closed the last span, so placeAudio() leaves out what was heard later. The
        // drain is checked even when nothing is written, so that a failed writer ends it too.
        m_writingQueue->async([this, buffer] {
            if (m_writerWriting && !m_writerFailed && keepsWriting())
                placeAudio(buffer);
            checkDrained();
        });
        return;
    }
    // Rate, channels and format are known only from a real buffer, so the track is added here. If
    // that fails, the next buffer tries again.
    if (!m_readyToRecordAudio) {
        bool added = false;
        m_writingQueue->sync([this, &buffer, &added] {
            QString error;
            added = m_writer->addAudio(buffer.sampleRate, buffer.channels,
                                       buffer.format == PZCaptureAudioBuffer::Format::Float
                                           ? PZRecordingWriter::SampleFormat::Float
                                           : PZRecordingWriter::SampleFormat::Int16,
                                       &error);
            if (!added)
                qWarning("Couldn't add asset writer audio input: %s", qPrintable(error));
        });
        m_readyToRecordAudio = added;
    }
    if (!m_writerStartRequested) {
        if (!m_started || !m_readyToRecordAudio)
            return;
        // This buffer only marks the start: the movie begins where it ends.
        m_writerStartRequested = true;
        m_writingQueue->async([this] {
            QString error;
            if (m_writer->start(&error)) {
                // The movie starts now: sound heard before it is left out.
                m_spans = {Span{now(), std::numeric_limits<qint64>::max(), 0}};
                m_spanMovieMs = 0;
                m_spanQuarters = 0;
                m_writerWriting = true;
                if (m_videoQueue)
                    m_videoQueue->async([this] {
                        // Resuming brings a tick at once, so the first picture need not wait up to
                        // a quarter second. A pause asked for in the meantime must not be undone,
                        // hence the second test.
                        if (m_clock && !m_videoPaused)
                            m_clock->resume();
                    });
                if (auto* delegate = m_delegate.get())
                    delegate->captureScreenSessionDidStartRecordingToPath(this, m_filePath);
                return;
            }
            m_writerFailed = true;
            m_errorCode = WriterFailure;
            qWarning("recording: %s", qPrintable(error));
            if (auto* delegate = m_delegate.get())
                delegate->captureScreenSessionStartWriteError(this, {PZCaptureError::StartWriteFailed, error});
            QMetaObject::invokeMethod(this, &PZCaptureScreenSession::stopRecording, Qt::QueuedConnection);
        });
        return;
    }
    if (m_writerFailed)
        return;
    // A pause is reported once both sides have seen it: the picture side in pauseRecording(), the
    // sound side at its first buffer afterwards. The block on the writing queue that finds both
    // flags set changes the status, and that change keeps later blocks from reporting again.
    if (m_pause) {
        m_audioPaused = true;
        if (m_status != Paused)
            m_writingQueue->async([this] {
                if (m_videoPaused && m_pause && m_status == Recording) {
                    m_status = Paused;
                    if (auto* delegate = m_delegate.get())
                        delegate->captureScreenSessionDidPauseRecordingToPath(this, m_filePath);
                }
            });
    }
    // Also while paused: the sound server may still hold what was said before
    // the pause. The spans leave out what was heard while paused.
    m_writingQueue->async([this, buffer] {
        if (m_writerWriting && !m_writerFailed && keepsWriting())
            placeAudio(buffer);
        if (m_checkFile)
            checkFileSize();
    });
}

qint64 PZCaptureScreenSession::now() const
{
    return m_sources.now ? m_sources.now() : AudioInput::clockUs();
}

// Cuts the buffer against each span and writes the parts that overlap. A buffer from 900000 to
// 1100000 at 48000 Hz holds 9600 frames; if the span closes at 1000000, frames 0 up to 4800 are
// written and the rest is left out.
void PZCaptureScreenSession::placeAudio(const PZCaptureAudioBuffer& buffer)
{
    const int frames = buffer.frameCount();
    if (frames <= 0 || buffer.sampleRate <= 0)
        return;
    const qint64 start = buffer.timestampUs;
    const qint64 end = start + buffer.durationUs();
    // Raised even when no part falls into a span, since checkDrained() waits for the time heard,
    // not for sound written.
    m_heardUntilUs = std::max(m_heardUntilUs.load(), end);
    const qsizetype frameBytes = buffer.data.size() / frames;
    for (const Span& span : std::as_const(m_spans)) {
        const qint64 from = std::max(start, span.fromUs);
        const qint64 until = std::min(end, span.untilUs);
        if (until <= from)
            continue;
        const int first = int((from - start) * buffer.sampleRate / 1000000);
        // At the buffer's own end the frame count is taken, as the rounded duration would lose a
        // frame: 1000 frames at 44100 Hz last 22675, which converts back to 999.
        const int last = until == end ? frames : int((until - start) * buffer.sampleRate / 1000000);
        if (last <= first)
            continue;
        // For a span opened at 5000000 with the movie at 2000000, sound heard at 5300000 goes to
        // 2300000.
        if (!m_writer->appendAudioAt(buffer.data.constData() + first * frameBytes, last - first,
                                     span.movieUs + (from - span.fromUs))) {
            writerRefused();
            return;
        }
    }
}

// Ends the last span and notes where the movie stands: a span from 4000000 that began at movie
// time 1500000 and closes at 6000000 gives 3500000. An earlier end is kept, so a stop during a
// pause adds nothing. A close time before the span's start, possible when the stop was asked for
// just before the writer started, counts as no length.
void PZCaptureScreenSession::closeSpan(qint64 atUs)
{
    if (m_spans.isEmpty())
        return;
    Span& last = m_spans.last();
    last.untilUs = std::min(last.untilUs, atUs);
    m_stopMovieUs = last.movieUs + std::max<qint64>(0, last.untilUs - last.fromUs);
}

// ---- pictures ------------------------------------------------------------

bool PZCaptureScreenSession::keepsWriting() const
{
    // A lost microphone, a full disk or the size limit ends the movie at the
    // stop it asks for, with everything up to it: the sound heard until then
    // may still be on its way.
    return m_errorCode == NoError || m_errorCode == MicrophoneLost || m_errorCode == DiskFull
        || m_errorCode == SizeLimit;
}

bool PZCaptureScreenSession::videoInputReady() const
{
    // No picture past the size limit: what room is left is the sound's.
    return m_writerWriting && !m_writerFailed && keepsWriting() && m_errorCode != SizeLimit && !m_videoStoped;
}

// Runs on the video queue. The first tick with a ready writer takes a picture even if nothing
// changed, so that the movie has one to open with; later ticks take one only after a change.
void PZCaptureScreenSession::tick(int quarters)
{
    if (!m_videoTimerActive || m_videoPaused)
        return;
    const int tick = ++m_tickCount;
    // What the writing queue has counted so far, without this tick; countRecordedDuration() reads
    // this copy.
    m_recordedQuarters = m_frameCount.load();
    const bool ready = videoInputReady();
    if (ready && !m_firstTickTaken) {
        m_firstTickTaken = true;
        m_firstTick = tick;
    }
    if (ready && (tick == m_firstTick || (tick > m_firstTick && m_videoRefreshed))) {
        // Cleared first: a change while the picture is taken makes the next one.
        m_videoRefreshed = false;
        const QImage image = m_screen->capture();
        m_writingQueue->async([this, image, quarters] { frameStep(image, quarters); });
        return;
    }
    // Counted on the writing queue, in turn with frameStep(), so that the next picture lands after
    // these quarters.
    m_writingQueue->async([this, quarters] {
        if (!videoInputReady())
            return;
        m_spanQuarters += quarters;
        m_frameCount += quarters;
    });
}

// Places a picture by the quarters counted in this span. With 8 counted and a tick worth 3, the
// picture goes to quarter 10, which is 2500 ms into the span, and the count ends at 11.
void PZCaptureScreenSession::frameStep(const QImage& image, int quarters)
{
    // Asked again after tick(), since the writer may have failed or reached its limit while the
    // picture was queued.
    if (!videoInputReady())
        return;
    // A late tick's picture is of its last quarter: the one before shows until then.
    m_spanQuarters += quarters - 1;
    // The first picture opens the movie, however late it came.
    const qint64 at = m_picturesWritten == 0 ? 0 : m_spanMovieMs + m_spanQuarters * kQuarterMs;
    // A picture that could not be taken writes nothing, but its quarters still count, so later
    // pictures keep their time.
    if (!image.isNull()) {
        if (!m_writer->appendVideo(image, at)) {
            writerRefused();
            return;
        }
        ++m_picturesWritten;
    }
    ++m_spanQuarters;
    m_frameCount += quarters;
    if (m_checkFile)
        checkFileSize();
}

// ---- limits and failures -------------------------------------------------

bool PZCaptureScreenSession::hasRoomToRecord(const QString& folder) const
{
    if (m_minimumFreeSpace <= 0)
        return true;
    const QStorageInfo disk(folder);
    // A disk that is invalid or gives a negative figure counts as having room, so an unknown
    // amount does not end a recording.
    return !disk.isValid() || disk.bytesAvailable() < 0 || disk.bytesAvailable() >= m_minimumFreeSpace;
}

void PZCaptureScreenSession::checkFreeSpace()
{
    // Called for buffers and pictures alike, but the disk is read at most once in kSpaceCheckMs.
    if (m_spaceChecked.isValid() && m_spaceChecked.elapsed() < kSpaceCheckMs)
        return;
    m_spaceChecked.start();
    if (hasRoomToRecord(QFileInfo(m_filePath).absolutePath()))
        return;
    diskFullReached();
}

void PZCaptureScreenSession::diskFullReached()
{
    unsigned none = NoError;
    // If another reason to end already stands, nothing happens here, so the error is told once.
    if (!m_errorCode.compare_exchange_strong(none, DiskFull))
        return;
    m_checkFile = false;
    tellError({PZCaptureError::WriterFailed, QStringLiteral("The disk of the movie is almost full.")});
    QMetaObject::invokeMethod(this, &PZCaptureScreenSession::stopRecording, Qt::QueuedConnection);
}

void PZCaptureScreenSession::checkFileSize()
{
    checkFreeSpace();
    // checkFreeSpace() may just have cleared m_checkFile; the size is then no longer looked at.
    if (m_maximumFileSize == 0 || !m_checkFile)
        return;
    const QFileInfo file(m_filePath);
    const double size = file.exists() ? double(file.size()) : 0.0;
    // With a limit of 100000000 bytes the stop is asked for at 92000000, as the sound still
    // draining has to fit in as well.
    if (size >= double(m_maximumFileSize) * 0.92)
        sizeLimitReached();
}

// No error is told for this; the delegate gets SizeLimit as the code when the movie is finished.
void PZCaptureScreenSession::sizeLimitReached()
{
    unsigned none = NoError;
    m_errorCode.compare_exchange_strong(none, SizeLimit);
    // Disarmed at the first hit, so that one stop is queued.
    if (m_checkFile.exchange(false))
        QMetaObject::invokeMethod(this, &PZCaptureScreenSession::stopRecording, Qt::QueuedConnection);
}

void PZCaptureScreenSession::writerRefused()
{
    // A writer that is full ends the movie at the limit, with what it has.
    if (m_writer->isDiskFull())
        diskFullReached();
    else if (m_writer->isFull())
        sizeLimitReached();
    else
        writerFailed();
}

void PZCaptureScreenSession::writerFailed()
{
    if (m_writerFailed.exchange(true))
        return;
    // Replaces any earlier reason, unlike the limits above: keepsWriting() turns false, and
    // finishWriting() reports the failure without finishing the file.
    m_errorCode = WriterFailure;
    tellError({PZCaptureError::WriterFailed, m_writer->lastError()});
    QMetaObject::invokeMethod(this, &PZCaptureScreenSession::stopRecording, Qt::QueuedConnection);
}

// ---- pause, resume, stop -------------------------------------------------

void PZCaptureScreenSession::pauseRecording()
{
    qDebug("pauseRecording");
    if (m_status != Recording || m_pause)
        return;
    // Taken before any waiting, so the sound is cut at the moment of the request and not when the
    // queues get to it.
    const qint64 at = now();
    m_pausedAtUs = at;
    m_writingQueue->async([this, at] { closeSpan(at); });
    // Waited for, so ticks already queued run before m_videoPaused makes tick() ignore them.
    if (m_videoQueue)
        m_videoQueue->sync([this] {
            if (m_clock)
                m_clock->suspend();
        });
    m_videoPaused = true;
    m_writingQueue->async([this] {
        if (m_audioPaused && m_pause && m_status == Recording) {
            m_status = Paused;
            if (auto* delegate = m_delegate.get())
                delegate->captureScreenSessionDidPauseRecordingToPath(this, m_filePath);
        }
    });
    // Raised after m_videoPaused, so a buffer that sees the pause finds the picture side already
    // halted.
    m_pause = true;
}

void PZCaptureScreenSession::resumeRecording()
{
    qDebug("resumeRecording");
    // The status turns to Paused only once both sides have halted; a resume before that is
    // ignored.
    if (m_status != Paused || !m_pause)
        return;
    m_audioPaused = false;
    m_videoPaused = false;
    // Queued before the timer runs again: the sound from here goes with the next picture.
    const qint64 at = now();
    m_writingQueue->async([this, at] {
        if (m_spans.isEmpty())
            return;
        // On from where the movie stood at the pause, by the sound's clock: the
        // frame timer may have missed quarters on a busy machine, the sound none.
        const qint64 movieUs = std::max<qint64>(0, m_stopMovieUs);
        // With the movie stopped at 3600000, the sound goes on from there, and pictures count
        // their quarters anew from 3600 ms.
        m_spans.append(Span{at, std::numeric_limits<qint64>::max(), movieUs});
        m_spanMovieMs = movieUs / 1000;
        m_spanQuarters = 0;
    });
    m_pause = false;
    if (m_videoQueue)
        m_videoQueue->sync([this] {
            if (m_clock)
                m_clock->resume();
        });
    m_writingQueue->async([this] {
        // A stop that came first has already changed the status, and then no resume is told.
        if (m_status != Paused)
            return;
        if (auto* delegate = m_delegate.get())
            delegate->captureScreenSessionDidResumeRecordingToPath(this, m_filePath);
        m_status = Recording;
    });
}

void PZCaptureScreenSession::stopRecording()
{
    qDebug("stopRecording");
    if (m_status != Recording && m_status != Paused)
        return;
    // Sound reaches us later than the picture: what was said up to the stop
    // (or up to the pause) is still on its way.
    const qint64 stopAt = m_pause ? m_pausedAtUs.load() : now();
    // Late sound is worth waiting for after an ordinary stop or at the size limit. A lost
    // microphone sends no more, and with a full disk or failed writer the sound side ends at once.
    const bool drain = m_writerWriting && (m_errorCode == NoError || m_errorCode == SizeLimit);
    // Changed at once, so a second stop, such as one queued by a limit, returns at the check
    // above.
    m_status = Stopped;
    {
        QMutexLocker locker(&m_lock);
        m_started = false;
    }
    // Queued ahead of what both sides will send, so the end of the movie is known before
    // finishWriting() needs it.
    m_writingQueue->async([this, stopAt] { closeSpan(stopAt); });
    m_audioQueue->async([this, drain, stopAt] {
        if (!drain || !m_microphone) {
            endAudioSide();
            return;
        }
        // Set before m_draining, because checkDrained() reads it on another queue as soon as that
        // flag is up.
        m_drainUntilUs = stopAt;
        m_draining = true;
        // The longest wait. If the drain ends sooner, this later call finds m_audioEnded set and
        // does nothing.
        QTimer::singleShot(kDrainMs, m_audioQueue->context(), [this] { endAudioSide(); });
        // Sound up to the stop may already have been heard, and then no further buffer is needed.
        m_writingQueue->async([this] { checkDrained(); });
    });
    if (m_videoQueue)
        m_videoQueue->async([this] {
            // The clock goes first, so that no new tick asks for a picture. Ticks queued behind
            // this block return at m_videoTimerActive before they touch m_screen.
            if (m_clock)
                m_clock->cancel();
            if (m_screen)
                m_screen->stop();
            m_clock.reset();
            m_screen.reset();
            m_videoTimerActive = false;
            m_videoPaused = false;
            m_writingQueue->async([this] { videoSideStopped(); });
        });
}

// Runs on the writing queue behind the buffers already placed. With a stop at 8000000, a buffer
// ending at 7980000 keeps the drain going and one ending at 8020000 ends it.
void PZCaptureScreenSession::checkDrained()
{
    if (!m_draining)
        return;
    const bool waits = m_errorCode == NoError || m_errorCode == SizeLimit;
    if (!m_writerWriting || m_writerFailed || !waits || m_heardUntilUs >= m_drainUntilUs)
        m_audioQueue->async([this] { endAudioSide(); });
}

// Runs on the sound queue and can be reached from the drain, its timer, a failed microphone or
// cancelWriting(); the exchange lets the first through. Buffers that come later find no microphone
// and are dropped by handleAudio().
void PZCaptureScreenSession::endAudioSide()
{
    if (m_audioEnded.exchange(true))
        return;
    m_draining = false;
    if (m_microphone)
        m_microphone->stop();
    m_microphone.reset();
    m_writingQueue->async([this] { audioSideStopped(); });
}

// Both sides report on the writing queue, behind the last data they sent, so the second to come
// sees the other's flag and finishes the movie.
void PZCaptureScreenSession::audioSideStopped()
{
    m_audioStoped = true;
    if (m_videoStoped)
        finishWriting();
}

void PZCaptureScreenSession::videoSideStopped()
{
    // Already set when the pictures never started; the sound side then finishes alone, and this
    // call must not do it again.
    const bool already = m_videoStoped.exchange(true);
    if (!already && m_audioStoped)
        finishWriting();
}

void PZCaptureScreenSession::finishWriting()
{
    if (m_finished)
        return;
    QString path = m_filePath;
    unsigned code = m_errorCode;
    if (m_writer && m_writerWriting && !m_writerFailed) {
        // Sound that never came is silence: both tracks end at the stop.
        if (keepsWriting() && m_stopMovieUs > 0)
            m_writer->padAudioTo(m_stopMovieUs / 1000);
        if (!m_writer->finish()) {
            qWarning("recording: %s", qPrintable(m_writer->lastError()));
            code = WriterFailure;
        }
    } else if (m_writerFailed) {
        code = WriterFailure;
    } else {
        // Stopped before the first sound: there is no movie.
        if (m_writer)
            m_writer->discard();
        path.clear();
        code = NothingRecorded;
    }
    m_writer.reset();
    m_hasWriter = false;
    m_writerWriting = false;
    m_errorCode = code;
    // Set once the writer is gone and the code is stored, since stopAndWait() goes on as soon as
    // it sees this. The delegate call below may still be running then; joinQueues() waits for it.
    m_finished = true;
    if (auto* delegate = m_delegate.get())
        delegate->captureScreenSessionDidFinishRecordingToPath(this, path, code);
}

// ---- readings ------------------------------------------------------------

double PZCaptureScreenSession::countRecordedDuration() const
{
    // Reads 0 before the timer starts and again after the picture side has stopped. In between, 10
    // quarters give 2.5 seconds.
    if (!m_videoTimerActive)
        return 0;
    return m_recordedQuarters / 4.0;
}

float PZCaptureScreenSession::audioPowerLevels() const
{
    if (m_status != Recording)
        return 0;
    // A linear scale, not decibels: an amplitude of 0.5 reads 10.
    return 20.0f * m_lastAmplitude;
}

// The writing queue comes last, because the other two pass blocks on to it. A block it sends back
// to the sound queue is not waited for.
void PZCaptureScreenSession::waitForPendingWrites()
{
    if (m_audioQueue)
        m_audioQueue->sync([] {});
    if (m_videoQueue)
        m_videoQueue->sync([] {});
    if (m_writingQueue)
        m_writingQueue->sync([] {});
}
