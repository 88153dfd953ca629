#include "Capture/MediaPlayer/PZMediaPlayerAsset.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Encrypted samples carry their encryption info; a few packets tell.
constexpr int kPacketsToInspect = 32;

struct FormatContext {
    AVFormatContext* context = nullptr;
    ~FormatContext() { avformat_close_input(&context); }
};

struct Packet {
    AVPacket* packet = av_packet_alloc();
    ~Packet() { av_packet_free(&packet); }
};

}  // namespace

PZMediaPlayerAsset::Info PZMediaPlayerAsset::load(const QString& path)
{
    Info info;
    const QFileInfo file(path);
    if (!file.isFile()) {
        info.failed = true;
        info.error = QStringLiteral("The file does not exist.");
        return info;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        info.failed = true;
        info.error = probe.errorString();
        return info;
    }
    probe.close();

    // A file that holds no movie the decoders understand is read fine and is simply not playable.
    FormatContext format;
    const QByteArray localPath = QFile::encodeName(path);
    if (avformat_open_input(&format.context, localPath.constData(), nullptr, nullptr) < 0)
        return info;
    if (avformat_find_stream_info(format.context, nullptr) < 0)
        return info;

    bool decodable = false;
    for (unsigned i = 0; i < format.context->nb_streams; ++i) {
        const AVStream* stream = format.context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (!avcodec_find_decoder(stream->codecpar->codec_id))
            continue;
        decodable = true;
        if (type == AVMEDIA_TYPE_VIDEO)
            info.hasVideoTrack = true;
        else
            info.hasAudioTrack = true;
        if (av_stream_get_side_data(stream, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr))
            info.hasProtectedContent = true;
    }
    info.playable = decodable;
    if (format.context->duration != AV_NOPTS_VALUE && format.context->duration > 0) {
        info.duration = format.context->duration / double(AV_TIME_BASE);
    } else {
        // Some containers give no overall length; the longest track's stands in.
        for (unsigned i = 0; i < format.context->nb_streams; ++i) {
            const AVStream* stream = format.context->streams[i];
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                info.duration = std::max(info.duration, double(stream->duration) * av_q2d(stream->time_base));
        }
    }

    if (decodable && !info.hasProtectedContent) {
        Packet packet;
        for (int n = 0; packet.packet && n < kPacketsToInspect; ++n) {
            const int read = av_read_frame(format.context, packet.packet);
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                // Samples the demuxer cannot read are no playable movie.
                info.playable = false;
                break;
            }
            const bool encrypted = av_packet_get_side_data(packet.packet, AV_PKT_DATA_ENCRYPTION_INFO, nullptr);
            av_packet_unref(packet.packet);
            if (encrypted) {
                info.hasProtectedContent = true;
                break;
            }
        }
    }
    return info;
}
