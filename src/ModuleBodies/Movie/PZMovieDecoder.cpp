/*
 * Reads movie and audio files through FFmpeg to tell whether they can be played, to take a first
 * picture and to collect tags. The three methods are independent: each opens the file anew, reads
 * what it needs and closes it on return. Small owner structs hold the FFmpeg objects, so that
 * every early return releases them. Failures come back as false or a null image, without a reason.
 */
#include "ModuleBodies/Movie/PZMovieDecoder.h"

#include <QFile>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Encrypted samples carry their encryption info; a few packets tell.
constexpr int kPacketsToInspect = 32;

// Closing accepts a null context, which is also what a failed open leaves behind.
struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() { avformat_close_input(&context); }
};

struct Packet {
    AVPacket* packet = av_packet_alloc();
    ~Packet() { av_packet_free(&packet); }
};

// Owns all that firstFrame() allocates. The free functions accept null, so it may be destroyed
// however far the setup got.
struct MovieDecoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    ~MovieDecoder()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

QImage toImage(const AVFrame* frame)
{
    // The size stays the same; only the pixel format changes. BGRA bytes are what Format_ARGB32
    // holds in memory on a little-endian machine.
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return {};
    QImage image(frame->width, frame->height, QImage::Format_ARGB32);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// True means that the file was opened and its streams read, not that it can be played; `playable`
// tells that. Fields are set but not cleared first, so pass a fresh Probe.
bool PZMovieDecoder::probe(const QString& path, PZMovieModule::Probe* info)
{
    FormatContext format;
    const QByteArray localPath = QFile::encodeName(path);
    if (avformat_open_input(&format.context, localPath.constData(), nullptr, nullptr) < 0)
        return false;
    if (avformat_find_stream_info(format.context, nullptr) < 0)
        return false;

    bool decodable = false;
    for (unsigned i = 0; i < format.context->nb_streams; ++i) {
        const AVStream* stream = format.context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        // Cover art is stored as a video stream and would make a song look like a movie.
        if (type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        // A track without a decoder counts for nothing here, so a file with only such tracks is
        // not playable.
        if (!avcodec_find_decoder(stream->codecpar->codec_id))
            continue;
        decodable = true;
        if (type == AVMEDIA_TYPE_VIDEO)
            info->hasVideoTrack = true;
        else
            info->hasAudioTrack = true;
        if (av_stream_get_side_data(stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr))
            info->hasProtectedContent = true;
    }
    info->playable = decodable;
    if (format.context->duration != AV_NOPTS_VALUE && format.context->duration > 0) {
        // The container's length is in microseconds: 12500000 gives 12.5 seconds.
        info->duration = format.context->duration / double(AV_TIME_BASE);
    } else {
        // Some containers give no overall length; the longest track's stands in.
        for (unsigned i = 0; i < format.context->nb_streams; ++i) {
            const AVStream* stream = format.context->streams[i];
            // Track lengths are in the track's own time base: 450000 at 1/90000 gives 5 seconds.
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                info->duration = std::max(info->duration, double(stream->duration) * av_q2d(stream->time_base));
        }
    }

    if (decodable && !info->hasProtectedContent) {
        Packet packet;
        for (int n = 0; packet.packet && n < kPacketsToInspect; ++n) {
            const int read = av_read_frame(format.context, packet.packet);
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                // Samples the demuxer cannot read are no playable movie.
                info->playable = false;
                break;
            }
            // Looked up before the unref, which frees the side data along with the packet.
            const bool encrypted = av_packet_get_side_data(packet.packet, AV_PKT_DATA_ENCRYPTION_INFO, nullptr);
            av_packet_unref(packet.packet);
            if (encrypted) {
                info->hasProtectedContent = true;
                break;
            }
        }
    }
    return true;
}

QImage PZMovieDecoder::firstFrame(const QString& moviePath)
{
    MovieDecoder d;
    const QByteArray path = moviePath.toUtf8();
    if (avformat_open_input(&d.format, path.constData(), nullptr, nullptr) < 0)
        return {};
    if (avformat_find_stream_info(d.format, nullptr) < 0)
        return {};
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder)
        return {};
    d.codec = avcodec_alloc_context3(decoder);
    if (!d.codec || avcodec_parameters_to_context(d.codec, d.format->streams[stream]->codecpar) < 0
        || avcodec_open2(d.codec, decoder, nullptr) < 0)
        return {};
    d.packet = av_packet_alloc();
    d.frame = av_frame_alloc();
    if (!d.packet || !d.frame)
        return {};
    // Each turn feeds at most one packet and then asks for a picture. Decoders may hold pictures
    // back for several packets, so "try again" just means reading on. When reading ends, a null
    // packet makes the decoder give out what it still holds.
    bool flushing = false;
    while (true) {
        if (!flushing) {
            const int read = av_read_frame(d.format, d.packet);
            if (read < 0) {
                flushing = true;
                avcodec_send_packet(d.codec, nullptr);
            } else {
                // Packets of other streams are dropped, but still need the unref below before the
                // next read.
                if (d.packet->stream_index == stream)
                    avcodec_send_packet(d.codec, d.packet);
                av_packet_unref(d.packet);
            }
        }
        const int got = avcodec_receive_frame(d.codec, d.frame);
        if (got == 0)
            return toImage(d.frame);
        // Errors before flushing are passed over, so a damaged packet does not end the search.
        // Once flushing, any result other than a picture ends it, here or just below, so the loop
        // cannot run on.
        if (got == AVERROR_EOF || (flushing && got != AVERROR(EAGAIN)))
            return {};
        if (flushing && got == AVERROR(EAGAIN))
            return {};
    }
}

bool PZMovieDecoder::audioTags(const QString& audioPath, PZMovieModule::AudioTags* tags)
{
    FormatContext format;
    const QByteArray path = audioPath.toUtf8();
    if (avformat_open_input(&format.context, path.constData(), nullptr, nullptr) < 0)
        return false;
    // The result is not checked, as tags found on opening can be read without it.
    avformat_find_stream_info(format.context, nullptr);
    const auto tag = [&format](const char* key) -> QString {
        // With no flags the key matches in any letter case; a missing tag gives a null string.
        const AVDictionaryEntry* e = av_dict_get(format.context->metadata, key, nullptr, 0);
        return e ? QString::fromUtf8(e->value) : QString();
    };
    tags->title = tag("title");
    tags->artist = tag("artist");
    // An unknown length is a negative marker, so this test leaves it out too.
    if (format.context->duration > 0)
        tags->duration = double(format.context->duration) / AV_TIME_BASE;
    for (unsigned i = 0; i < format.context->nb_streams; ++i) {
        const AVStream* stream = format.context->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0)
            continue;
        // The packet holds a whole encoded image file, which Qt decodes. With several pictures,
        // the last one that decodes is kept.
        const QImage found = QImage::fromData(stream->attached_pic.data, stream->attached_pic.size);
        if (!found.isNull())
            tags->artwork = found;
    }
    return true;
}
