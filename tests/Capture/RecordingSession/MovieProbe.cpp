/*
 * Reads a movie file back through the FFmpeg libraries and reports what a player would find in it.
 * read() opens the container, gives its video and audio streams a decoder each, then feeds every
 * packet through them, gathering packet times as it goes, the first and last picture, and one run
 * of sound samples. Once the decoders are drained, loudness and pitch are worked out from those
 * samples. playsInFfprobe() is independent of this and asks the external ffprobe program instead.
 */
#include "MovieProbe.h"

#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

QImage toImage(const AVFrame* frame)
{
    // The scaler may write a little past the last row: give it a spare one.
    QImage image(frame->width, frame->height + 1, QImage::Format_RGB32);
    // Source and target sizes are equal, so only the pixel format changes. BGRA byte order is how
    // Format_RGB32 lies in memory on a little-endian machine.
    SwsContext* scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                        frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    uint8_t* planes[1] = {image.bits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    // The copy drops the spare row, so the picture has the frame's true height.
    return image.copy(0, 0, frame->width, frame->height);
}

}  // namespace

MovieProbe MovieProbe::read(const QString& path)
{
    MovieProbe probe;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return probe;
    avformat_find_stream_info(format, nullptr);
    probe.opened = true;
    probe.format = QString::fromUtf8(format->iformat->name);
    AVCodecContext* decoders[16] = {};
    // Streams from index 16 on get no decoder, and the packet loop skips them by the same bound.
    for (unsigned i = 0; i < format->nb_streams && i < 16; ++i) {
        AVStream* stream = format->streams[i];
        MovieTrack* track = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? &probe.video
            : stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO               ? &probe.audio
                                                                               : nullptr;
        if (!track)
            continue;
        track->present = true;
        track->codec = QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id));
        track->width = stream->codecpar->width;
        track->height = stream->codecpar->height;
        track->sampleRate = stream->codecpar->sample_rate;
        track->channels = stream->codecpar->ch_layout.nb_channels;
        track->start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time * av_q2d(stream->time_base);
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], stream->codecpar);
        avcodec_open2(decoders[i], codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<float> sound;
    double soundStart = 0;
    // Empties one decoder of the frames it has ready; receive stops returning 0 when it wants more
    // input or is at its end. It must run after each packet sent and again after the final flush.
    // The one frame object is reused, so pictures and samples are copied out before the next
    // receive.
    auto take = [&](int index) {
        AVStream* stream = format->streams[index];
        while (avcodec_receive_frame(decoders[index], frame) == 0) {
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                const QImage image = toImage(frame);
                if (probe.firstPicture.isNull())
                    probe.firstPicture = image;
                probe.lastPicture = image;
            } else if (frame->format == AV_SAMPLE_FMT_FLTP) {
                // The encoder's lead-in comes out of the decoder too, before time 0.
                if (sound.empty() && frame->pts != AV_NOPTS_VALUE)
                    soundStart = frame->pts * av_q2d(stream->time_base);
                // The format is planar, so plane 0 holds the first channel alone; other channels
                // are not measured.
                const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
                for (int s = 0; s < frame->nb_samples; ++s)
                    sound.push_back(samples[s]);
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        const int index = packet->stream_index;
        if (index < 16 && decoders[index]) {
            AVStream* stream = format->streams[index];
            MovieTrack* track = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? &probe.video : &probe.audio;
            ++track->packets;
            if (track == &probe.video)
                probe.videoTimes.append(packet->pts * av_q2d(stream->time_base));
            // Packets arrive in decoding order, so the last one read need not be the last shown:
            // the end is the largest seen.
            const double end = (packet->pts + packet->duration) * av_q2d(stream->time_base);
            track->end = std::max(track->end, end);
            avcodec_send_packet(decoders[index], packet);
            take(index);
        }
        av_packet_unref(packet);
    }
    std::sort(probe.videoTimes.begin(), probe.videoTimes.end());
    for (unsigned i = 0; i < format->nb_streams && i < 16; ++i) {
        if (decoders[i]) {
            // A null packet tells the decoder that the input is over. Without it, frames it still
            // holds back would be missing from lastPicture and the sound.
            avcodec_send_packet(decoders[i], nullptr);
            take(int(i));
            avcodec_free_context(&decoders[i]);
        }
    }
    // The tone is measured over the blocks that carry sound, the rms over everything.
    double sum = 0;
    qint64 loudSamples = 0;
    qint64 crossings = 0;
    constexpr size_t kBlock = 160;
    for (size_t at = 0; at + kBlock <= sound.size(); at += kBlock) {
        double blockSum = 0;
        qint64 blockCrossings = 0;
        for (size_t i = at; i < at + kBlock; ++i) {
            blockSum += double(sound[i]) * sound[i];
            // Only neighbours within a block are compared, giving 159 pairs for 160 samples; hence
            // the minus one when loudSamples grows.
            if (i > at && (sound[i - 1] < 0) != (sound[i] < 0))
                ++blockCrossings;
        }
        sum += blockSum;
        if (std::sqrt(blockSum / kBlock) > 0.05) {
            if (probe.toneOnset < 0 && probe.audio.sampleRate > 0)
                probe.toneOnset = soundStart + double(at) / probe.audio.sampleRate;
            loudSamples += qint64(kBlock) - 1;
            crossings += blockCrossings;
        }
    }
    if (!sound.empty())
        probe.audioRms = std::sqrt(sum / double(sound.size()));
    // A sine crosses zero twice per cycle. At 8000 Hz, 50 loud blocks make 7950 pairs or 0.99375
    // s; 875 crossings then give 437.5 / 0.99375, about 440 Hz.
    if (loudSamples > 0 && probe.audio.sampleRate > 0)
        probe.toneHz = crossings / 2.0 / (double(loudSamples) / probe.audio.sampleRate);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return probe;
}

bool MovieProbe::playsInFfprobe(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    // Error output fails the check even when the exit code is 0, and a duration that is not a
    // number converts to 0 and fails too.
    return probe.waitForFinished(30000) && probe.exitCode() == 0 && probe.readAllStandardError().isEmpty()
        && probe.readAllStandardOutput().trimmed().toDouble() > 0;
}
