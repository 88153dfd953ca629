/*
 * Turns pictures and interleaved sound into H.264 and AAC packets and writes them straight into a
 * QuickTime file. Sound passes through the resampler into a FIFO, is cut into coder frames and
 * written at once; pictures are converted to YUV, encoded and written one packet late. Both paths
 * ask the size budget and the disk reserve before a packet is accepted, so that the trailer still
 * fits. The calls run in the order open(), the tracks, start(), the appends, finish(). Running
 * full leaves the status at Writing, so finish() can still end the movie, while an encoding or
 * write error sets Failed and stops everything.
 */
#include "ModuleBodies/MovieWriter/MovieWriter.h"

#include "ModuleBodies/MovieWriter/MovieFileReserve.h"
#include "ModuleBodies/MovieWriter/MovieSizeBudget.h"
#include "ModuleBodies/MovieWriter/YuvPicture.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

constexpr AVRational kMilliseconds{1, 1000};

}  // namespace

// All FFmpeg objects are owned here and freed together, which lets open() and the track methods
// return early without undoing everything. A null video or audio pointer means that the movie has
// no such track.
struct MovieWriter::Private {
    QString path;
    AVFormatContext* format = nullptr;
    bool headerWritten = false;

    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* pendingVideo = nullptr;  // held until the next one tells its duration
    // Starts below zero so that a first picture at 0 ms keeps its time.
    qint64 lastVideoMs = -1;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* sound = nullptr;
    int inputRate = 0;
    int inputChannels = 0;
    int inputFrameBytes = 0;
    // Samples per channel at 8000 Hz handed to the coder so far; it is also the pts of the next
    // sound frame. Samples waiting in the FIFO are not in it, so positions add the two.
    qint64 samplesEncoded = 0;
    qint64 audioWrittenEnd = 0;  // in samples, where the last sound written ends

    qint64 sizeLimit = 0;
    bool picturesFull = false;  // a picture did not fit beside the sound of its time
    // Without a limit until start() replaces it, as the size of the coders' set-up data is known
    // only then.
    MovieSizeBudget budget;
    MovieFileReserve reserve;
    AVPacket* packet = nullptr;

    // The file is closed before its context is freed, and pb is tested because finish() and
    // discard() may have closed it already. The reserve is a member, so it is destroyed after this
    // body and measures the file once the last buffered bytes are in it.
    ~Private()
    {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&pendingVideo);
        av_packet_free(&packet);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

MovieWriter::MovieWriter()
    : d(std::make_unique<Private>())
{
    // FFmpeg's log level belongs to the whole process; the static makes the first writer set it,
    // once.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    Q_UNUSED(quiet);
}

MovieWriter::~MovieWriter() = default;

// Moves the writer to its final failed state: appends and finish() test for Writing and return
// false from then on. The result is false so that callers can return the call itself.
bool MovieWriter::fail(const QString& reason)
{
    m_error = reason;
    m_status = Status::Failed;
    return false;
}

// Unlike fail(), this leaves m_status alone, because a full movie must still get its trailer from
// finish().
bool MovieWriter::refuseWhenFull()
{
    m_error = isDiskFull() ? QStringLiteral("the disk of the movie is full")
                           : QStringLiteral("the movie has reached its size limit");
    return false;
}

// Tells whether pictures are refused. Sound may still be accepted at this point, since
// picturesFull does not enter soundIsFull().
bool MovieWriter::isFull() const
{
    return d->picturesFull || soundIsFull();
}

bool MovieWriter::soundIsFull() const
{
    return d->budget.isFull() || isDiskFull();
}

// Estimates the room to keep for sound that belongs before the given time but is not in the file
// yet, including what waits in the FIFO or the coder. Without a sound track or a limit nothing
// needs keeping.
qint64 MovieWriter::soundOwedBytes(qint64 milliseconds) const
{
    if (!d->audio || d->sizeLimit <= 0)
        return 0;
    const qint64 writtenMs = d->audioWrittenEnd * 1000 / kAudioSampleRate;
    const qint64 owedMs = std::max<qint64>(0, milliseconds - writtenMs);
    // The coder's rate, with room for its swings, and a line of the index for each of its packets.
    const int frameSize = d->audio->frame_size > 0 ? d->audio->frame_size : 1024;
    // Half as much again as the nominal rate, plus index entries, rounded up by one. At 32000 bits
    // per second and 1024 samples a frame this is 6000 + 375 + 48 = 6423 bytes a second, so 2000
    // ms owed keep 12846 bytes free.
    const qint64 perSecond = d->audio->bit_rate / 8 * 3 / 2
        + MovieSizeBudget::kIndexBytesPerSample * kAudioSampleRate / frameSize + MovieSizeBudget::kIndexBytesPerSample;
    return owedMs * perSecond / 1000;
}

bool MovieWriter::isDiskFull() const
{
    return d->reserve.isDiskFull();
}

// A negative limit counts as none. start() copies the value into the budget while drainVideo()
// reads it directly, so a change after start() would leave the two disagreeing.
void MovieWriter::setSizeLimit(qint64 bytes)
{
    d->sizeLimit = std::max<qint64>(0, bytes);
}

// Asks the budget first, then the disk. A refusal by either is lasting, and the caller still owns
// the packet and must release it. Held-back pictures pass through here when they are encoded, not
// again when they are written.
bool MovieWriter::admit(const AVPacket* packet)
{
    // The picture held back is written at the latest by finish().
    const qint64 held = d->pendingVideo ? d->pendingVideo->size : 0;
    // The position includes bytes still in the buffer of avio, so it is the true length of what
    // was written so far.
    const qint64 written = avio_tell(d->format->pb);
    if (!d->budget.admit(packet->size, written, held))
        return false;
    // The packet, the one held back and the index of all are on the disk already.
    return d->reserve.hold(written + held + packet->size + d->budget.trailerBound(d->budget.samples()));
}

// Prepares the container and creates the file, but writes nothing into it; the header waits for
// start(). Whatever was allocated before a failure is freed by the destructor.
bool MovieWriter::open(const QString& path, QString* error)
{
    d->path = path;
    const QByteArray name = QFile::encodeName(path);
    int result = avformat_alloc_output_context2(&d->format, nullptr, "mov", name.constData());
    if (result < 0 || !d->format) {
        *error = avError(result);
        return false;
    }
    result = avio_open(&d->format->pb, name.constData(), AVIO_FLAG_WRITE);
    if (result < 0) {
        *error = QStringLiteral("cannot create %1: %2").arg(path, avError(result));
        return false;
    }
    // Must follow avio_open(), because the reserve opens an existing file and does not create one.
    // If it cannot open it, hold() agrees to everything and the movie is written without blocks
    // held ahead.
    d->reserve.open(path);
    d->packet = av_packet_alloc();
    return true;
}

// Opens the encoder before the stream is made, so that a refused encoder leaves no empty track
// behind. The context is freed on that path, which makes hasVideo() false again and lets start()
// go on with sound alone.
bool MovieWriter::addVideo(int width, int height, qint64 bitRate, int keyFrameInterval, QString* error)
{
    if (!d->format || d->video || d->headerWritten || width < 2 || height < 2) {
        *error = QStringLiteral("the movie cannot take a picture track of %1x%2").arg(width).arg(height);
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        *error = QStringLiteral("no H.264 encoder");
        return false;
    }
    d->video = avcodec_alloc_context3(codec);
    // 4:2:0 colour has one sample for each two by two pixels, so both sides are rounded down to
    // even: 641x481 becomes 640x480. appendVideo() scales to this size.
    d->video->width = width & ~1;
    d->video->height = height & ~1;
    d->video->pix_fmt = AV_PIX_FMT_YUV420P;
    // Picture times go to the encoder as plain milliseconds; the frame rate below is only a hint,
    // as the real spacing comes from each pts.
    d->video->time_base = kMilliseconds;
    d->video->framerate = AVRational{4, 1};
    d->video->bit_rate = std::max<qint64>(bitRate, 10000);
    d->video->gop_size = std::max(keyFrameInterval, 1);
    // Without B-frames packets come out in the order of their times, which drainVideo() relies on
    // when it takes a duration from the next packet's pts.
    d->video->max_b_frames = 0;
    d->video->thread_count = 1;
    // MOV keeps the coder's set-up data in its header rather than in the packets. That makes it
    // available as extradata, whose size start() passes to the budget.
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "ultrafast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    // Options the encoder does not know stay in the dictionary and are no error, so the fallback
    // encoder can be opened with the same settings.
    const int result = avcodec_open2(d->video, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = QStringLiteral("the H.264 encoder refused: %1").arg(avError(result));
        avcodec_free_context(&d->video);
        return false;
    }
    d->videoStream = avformat_new_stream(d->format, nullptr);
    d->videoStream->time_base = kMilliseconds;
    avcodec_parameters_from_context(d->videoStream->codecpar, d->video);
    d->picture = av_frame_alloc();
    d->picture->format = d->video->pix_fmt;
    d->picture->width = d->video->width;
    d->picture->height = d->video->height;
    // One picture buffer serves the whole movie; appendVideo() refills it.
    av_frame_get_buffer(d->picture, 0);
    return true;
}

// Sets up the chain from the input format to planar float at 8000 Hz and opens the coder at its
// end. If the coder or the resampler fails, the contexts are freed again, so hasAudio() stays
// false and the movie can still have pictures.
bool MovieWriter::addAudio(int sampleRate, int channels, SampleFormat format, QString* error)
{
    if (!d->format || d->audio || d->headerWritten || sampleRate <= 0 || channels <= 0) {
        *error = QStringLiteral("the movie cannot take a sound track of %1 Hz, %2 channels").arg(sampleRate).arg(channels);
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        *error = QStringLiteral("no AAC encoder");
        return false;
    }
    // More than two channels are mixed down by the resampler, which is therefore told the full
    // input layout below.
    const int outputChannels = std::min(channels, 2);
    d->audio = avcodec_alloc_context3(codec);
    d->audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d->audio->sample_rate = kAudioSampleRate;
    av_channel_layout_default(&d->audio->ch_layout, outputChannels);
    d->audio->bit_rate = 32000;
    d->audio->time_base = AVRational{1, kAudioSampleRate};
    if (d->format->oformat->flags & AVFMT_GLOBALHEADER)
        d->audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The fast coder: at 8000 Hz the searching one costs more than the picture's colours.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "aac_coder", "fast", 0);
    int result = avcodec_open2(d->audio, codec, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = QStringLiteral("the AAC encoder refused: %1").arg(avError(result));
        avcodec_free_context(&d->audio);
        return false;
    }
    AVChannelLayout inputLayout;
    av_channel_layout_default(&inputLayout, channels);
    result = swr_alloc_set_opts2(&d->resampler, &d->audio->ch_layout, AV_SAMPLE_FMT_FLTP, kAudioSampleRate,
                                 &inputLayout, format == SampleFormat::Float ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16,
                                 sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (result < 0 || swr_init(d->resampler) < 0) {
        *error = QStringLiteral("the sound cannot be resampled");
        avcodec_free_context(&d->audio);
        swr_free(&d->resampler);
        return false;
    }
    d->inputRate = sampleRate;
    d->inputChannels = channels;
    // Bytes of one sample across all channels: 4 for Int16 stereo, 8 for Float stereo.
    // appendAudioAt() uses it to step over input that comes too late.
    d->inputFrameBytes = channels * (format == SampleFormat::Float ? 4 : 2);
    d->audioStream = avformat_new_stream(d->format, nullptr);
    d->audioStream->time_base = d->audio->time_base;
    avcodec_parameters_from_context(d->audioStream->codecpar, d->audio);
    // Room for one second at first; the FIFO grows by itself when more is written.
    d->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, outputChannels, kAudioSampleRate);
    d->sound = av_frame_alloc();
    return true;
}

bool MovieWriter::hasVideo() const { return d->video != nullptr; }
bool MovieWriter::hasAudio() const { return d->audio != nullptr; }
int MovieWriter::videoWidth() const { return d->video ? d->video->width : 0; }
int MovieWriter::videoHeight() const { return d->video ? d->video->height : 0; }

// Writes the header and opens the writer for appends. Errors here set Failed as well as the
// caller's text, whereas those of open() and the track methods only fill the text.
bool MovieWriter::start(QString* error)
{
    if (!d->format || d->headerWritten || (!d->video && !d->audio)) {
        *error = QStringLiteral("the movie has no track to write");
        fail(*error);
        return false;
    }
    // The muxer may choose other time bases for the streams at this point, which is why packet
    // times are rescaled before each write.
    const int result = avformat_write_header(d->format, nullptr);
    // Flushing brings a write error out now, in pb->error, instead of at some later packet.
    avio_flush(d->format->pb);
    if (result < 0 || d->format->pb->error < 0) {
        *error = QStringLiteral("the movie cannot be written: %1").arg(avError(result < 0 ? result : d->format->pb->error));
        fail(*error);
        return false;
    }
    d->headerWritten = true;
    d->budget = MovieSizeBudget(d->sizeLimit, (d->video ? d->video->extradata_size : 0) + (d->audio ? d->audio->extradata_size : 0));
    m_status = Status::Writing;
    return true;
}

// Resamples the input into the FIFO, then encodes as many whole frames as it now holds; the rest
// waits for the next call. True therefore does not mean that these samples are in the file yet.
bool MovieWriter::appendAudio(const void* samples, int frames)
{
    if (m_status != Status::Writing || !d->audio || frames <= 0)
        return false;
    if (soundIsFull())
        return refuseWhenFull();
    // An upper bound that also counts samples the resampler kept from earlier calls; swr_convert()
    // returns the number really made.
    const int room = swr_get_out_samples(d->resampler, frames);
    if (room > 0) {
        uint8_t** converted = nullptr;
        av_samples_alloc_array_and_samples(&converted, nullptr, d->audio->ch_layout.nb_channels, room,
                                           AV_SAMPLE_FMT_FLTP, 0);
        const auto* input = static_cast<const uint8_t*>(samples);
        const int made = swr_convert(d->resampler, converted, room, &input, frames);
        if (made > 0)
            av_audio_fifo_write(d->fifo, reinterpret_cast<void**>(converted), made);
        // The planes share one block that the first pointer owns, so that block goes first and the
        // pointer array after it.
        av_freep(&converted[0]);
        av_freep(&converted);
    }
    return encodeAudioFrames(false);
}

bool MovieWriter::appendAudioAt(const void* samples, int frames, qint64 microseconds)
{
    if (m_status != Status::Writing || !d->audio || frames <= 0)
        return false;
    if (soundIsFull())
        return refuseWhenFull();
    // Small differences are the stamps' jitter: the sound runs on as it is.
    constexpr qint64 kToleranceUs = 10000;
    // Where the sound stands now, in microseconds: 8000 samples encoded or waiting give 1000000. A
    // stamp of 1500000 then adds 500 ms of silence, while 1005000 lies within the tolerance and is
    // appended unchanged.
    const qint64 position = (d->samplesEncoded + av_audio_fifo_size(d->fifo)) * 1000000 / kAudioSampleRate;
    if (microseconds > position + kToleranceUs) {
        padAudioTo(microseconds / 1000);
    } else if (microseconds < position - kToleranceUs) {
        // Counted in input samples, since the cut is made before resampling. At 16000 Hz, 20000
        // microseconds of overlap drop 320 of 800 samples and leave 480. A block that lies wholly
        // in the past is skipped and still counts as success.
        const qint64 overlap = (position - microseconds) * d->inputRate / 1000000;
        if (overlap >= frames)
            return true;
        samples = static_cast<const char*>(samples) + overlap * d->inputFrameBytes;
        frames -= int(overlap);
    }
    return appendAudio(samples, frames);
}

void MovieWriter::padAudioTo(qint64 milliseconds)
{
    if (m_status != Status::Writing || !d->audio || soundIsFull())
        return;
    // Silence goes into the FIFO directly, so the gap is counted in output samples: 1500 ms are
    // 12000, and with 8000 present 4000 are missing.
    const qint64 missing = milliseconds * kAudioSampleRate / 1000 - (d->samplesEncoded + av_audio_fifo_size(d->fifo));
    if (missing <= 0)
        return;
    uint8_t** silence = nullptr;
    av_samples_alloc_array_and_samples(&silence, nullptr, d->audio->ch_layout.nb_channels, int(missing),
                                       AV_SAMPLE_FMT_FLTP, 0);
    av_samples_set_silence(silence, 0, int(missing), d->audio->ch_layout.nb_channels, AV_SAMPLE_FMT_FLTP);
    av_audio_fifo_write(d->fifo, reinterpret_cast<void**>(silence), int(missing));
    av_freep(&silence[0]);
    av_freep(&silence);
    // The result is not returned, but a failure stays in m_status and a lack of room in
    // soundIsFull(), and appendAudio() tests both.
    encodeAudioFrames(false);
}

qint64 MovieWriter::audioPositionMs() const
{
    if (!d->audio)
        return 0;
    return (d->samplesEncoded + av_audio_fifo_size(d->fifo)) * 1000 / kAudioSampleRate;
}

// Cuts the FIFO into frames of the coder's size and writes the packets that come out. With 2500
// samples and frames of 1024, two frames go and 452 samples stay; only `flush` sends that short
// rest, which must be the last frame.
bool MovieWriter::encodeAudioFrames(bool flush)
{
    const int frameSize = d->audio->frame_size > 0 ? d->audio->frame_size : 1024;
    while (av_audio_fifo_size(d->fifo) >= frameSize || (flush && av_audio_fifo_size(d->fifo) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(d->fifo));
        // The coder may still refer to the previous buffer, so each frame lets go of it and gets a
        // new one. This also clears the fields, which are set again below.
        av_frame_unref(d->sound);
        d->sound->nb_samples = count;
        d->sound->format = AV_SAMPLE_FMT_FLTP;
        d->sound->sample_rate = kAudioSampleRate;
        av_channel_layout_copy(&d->sound->ch_layout, &d->audio->ch_layout);
        av_frame_get_buffer(d->sound, 0);
        av_audio_fifo_read(d->fifo, reinterpret_cast<void**>(d->sound->data), count);
        d->sound->pts = d->samplesEncoded;
        d->samplesEncoded += count;
        if (avcodec_send_frame(d->audio, d->sound) < 0)
            return fail(QStringLiteral("the sound could not be encoded"));
        // Emptied after each frame, so the coder can accept the next one.
        while (avcodec_receive_packet(d->audio, d->packet) == 0)
            if (!writeAudioPacket())
                return false;
    }
    return true;
}

bool MovieWriter::writeAudioPacket()
{
    if (!admit(d->packet)) {
        av_packet_unref(d->packet);
        return refuseWhenFull();
    }
    // Taken before the times are rescaled, as it counts in samples of the coder's time base.
    // soundOwedBytes() and finish() depend on it.
    d->audioWrittenEnd = std::max<qint64>(d->audioWrittenEnd, d->packet->pts + d->packet->duration);
    d->packet->stream_index = d->audioStream->index;
    av_packet_rescale_ts(d->packet, d->audio->time_base, d->audioStream->time_base);
    // Writes directly, without queueing for interleaving, so that the position admit() reads
    // covers every packet written before.
    const int result = av_write_frame(d->format, d->packet);
    av_packet_unref(d->packet);
    avio_flush(d->format->pb);
    if (result < 0 || d->format->pb->error < 0)
        return fail(QStringLiteral("the sound could not be written: %1").arg(avError(result < 0 ? result : d->format->pb->error)));
    return true;
}

bool MovieWriter::appendVideo(const QImage& image, qint64 milliseconds)
{
    if (m_status != Status::Writing || !d->video || image.isNull())
        return false;
    if (isFull())
        return refuseWhenFull();
    // The encoder needs strictly rising times. Two pictures both stamped 500 become 500 and 501,
    // and a third one at 500 becomes 502.
    if (milliseconds <= d->lastVideoMs)
        milliseconds = d->lastVideoMs + 1;
    QImage source = image.convertToFormat(QImage::Format_RGB32);
    if (source.size() != QSize(d->video->width, d->video->height))
        source = source.scaled(d->video->width, d->video->height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The encoder may still hold a reference to the last picture; in that case this gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(d->picture) < 0)
        return fail(QStringLiteral("the picture could not be converted"));
    YuvPicture::fromRgb32(source, d->picture->data, d->picture->linesize);
    d->picture->pts = milliseconds;
    d->lastVideoMs = milliseconds;
    if (avcodec_send_frame(d->video, d->picture) < 0)
        return fail(QStringLiteral("the picture could not be encoded"));
    return drainVideo();
}

// Writes one packet behind the encoder, because a picture's duration is known only when the next
// one arrives. The newest packet stays in pendingVideo until another comes or finish() ends it.
bool MovieWriter::drainVideo()
{
    while (avcodec_receive_packet(d->video, d->packet) == 0) {
        const qint64 held = d->pendingVideo ? d->pendingVideo->size : 0;
        // Tested before admit(), whose refusal would end the sound too. With a limit of 1000000,
        // 980000 written, 2000 held, a packet of 4000 and a trailer of 6948, the sum is 992948;
        // adding 12846 for owed sound gives 1005794, so the picture is refused and the sound goes
        // on.
        if (d->sizeLimit > 0
            && avio_tell(d->format->pb) + held + d->packet->size + d->budget.trailerBound(d->budget.samples() + 1)
                    + soundOwedBytes(d->packet->pts)
                > d->sizeLimit) {
            d->picturesFull = true;
            av_packet_unref(d->packet);
            return refuseWhenFull();
        }
        if (!admit(d->packet)) {
            av_packet_unref(d->packet);
            return refuseWhenFull();
        }
        if (d->pendingVideo) {
            // In milliseconds, as the times are not rescaled yet: pictures at 250 and 500 give the
            // first a duration of 250.
            d->pendingVideo->duration = std::max<int64_t>(1, d->packet->pts - d->pendingVideo->pts);
            if (!writeVideoPacket(false))
                return false;
        }
        d->pendingVideo = av_packet_alloc();
        // Moves the data over and leaves the shared packet blank for the next receive.
        av_packet_move_ref(d->pendingVideo, d->packet);
    }
    return true;
}

bool MovieWriter::writeVideoPacket(bool last)
{
    Q_UNUSED(last);
    // Ownership is taken out of pendingVideo at once, so the packet is freed here on success and
    // failure alike and is not counted as held any longer.
    AVPacket* packet = d->pendingVideo;
    d->pendingVideo = nullptr;
    packet->stream_index = d->videoStream->index;
    av_packet_rescale_ts(packet, d->video->time_base, d->videoStream->time_base);
    const int result = av_write_frame(d->format, packet);
    av_packet_free(&packet);
    avio_flush(d->format->pb);
    if (result < 0 || d->format->pb->error < 0)
        return fail(QStringLiteral("the picture could not be written: %1").arg(avError(result < 0 ? result : d->format->pb->error)));
    return true;
}

// Ends the sound first, because the last picture's duration depends on where the sound stops.
// Packets refused for lack of room are dropped and the trailer is written all the same.
bool MovieWriter::finish()
{
    if (m_status != Status::Writing)
        return false;
    // What does not fit the size limit any more is left out, the trailer's room kept.
    if (d->audio) {
        // What the resampler still holds, then the encoder's own delay.
        const int room = swr_get_out_samples(d->resampler, 0);
        if (room > 0) {
            uint8_t** converted = nullptr;
            av_samples_alloc_array_and_samples(&converted, nullptr, d->audio->ch_layout.nb_channels, room,
                                               AV_SAMPLE_FMT_FLTP, 0);
            const int made = swr_convert(d->resampler, converted, room, nullptr, 0);
            if (made > 0)
                av_audio_fifo_write(d->fifo, reinterpret_cast<void**>(converted), made);
            av_freep(&converted[0]);
            av_freep(&converted);
        }
        if (encodeAudioFrames(true)) {
            // A null frame tells the coder that no more input comes, and it then gives out the
            // packets it was delaying.
            avcodec_send_frame(d->audio, nullptr);
            while (avcodec_receive_packet(d->audio, d->packet) == 0)
                if (!writeAudioPacket())
                    break;
        }
    }
    if (d->video && m_status == Status::Writing) {
        avcodec_send_frame(d->video, nullptr);
        drainVideo();
        if (m_status == Status::Writing && d->pendingVideo) {
            // Once the sound is full, samples may have been encoded but refused, so only what
            // reached the file counts.
            const qint64 soundSamples = soundIsFull() ? d->audioWrittenEnd : d->samplesEncoded;
            const qint64 soundEnd = d->audio ? soundSamples * 1000 / kAudioSampleRate : 0;
            // Without sound the last picture gets 250 ms. With it the picture lasts to the sound's
            // end, at least 1 ms: 80000 samples end at 10000 ms, so a picture at 9750 gets 250.
            d->pendingVideo->duration = std::max<int64_t>(250, soundEnd - d->pendingVideo->pts);
            if (d->audio)
                d->pendingVideo->duration = std::max<int64_t>(1, soundEnd - d->pendingVideo->pts);
            writeVideoPacket(true);
        }
    }
    // A refusal of the limit is no failure; a write that failed is.
    if (m_status != Status::Writing)
        return false;
    const int result = av_write_trailer(d->format);
    avio_flush(d->format->pb);
    // Read before avio_closep(), which frees pb and sets it to null.
    const int ioError = d->format->pb->error;
    avio_closep(&d->format->pb);
    // Only after the file is closed and has its final size, since the reserve gives back the
    // blocks beyond that size.
    d->reserve.close();
    if (result < 0 || ioError < 0)
        return fail(QStringLiteral("the movie could not be finished: %1").arg(avError(result < 0 ? result : ioError)));
    m_status = Status::Completed;
    return true;
}

// Lets go of the file on both sides, then deletes it. The status is not changed and pb is gone, so
// no append or finish() may follow.
void MovieWriter::discard()
{
    if (d->format && d->format->pb)
        avio_closep(&d->format->pb);
    d->reserve.close();
    // Only a plain file of ours: the path may name a device.
    const QFileInfo file(d->path);
    // isFile() follows links and is true for a link to a plain file, hence the separate test for
    // links.
    if (!d->path.isEmpty() && file.isFile() && !file.isSymLink())
        QFile::remove(d->path);
}
