#include "Transfer/ThumbsUtilities.h"

#include "Helpers/Utilities/PZLogTrace.h"

#include <QPainter>
#include <QSaveFile>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
bool writeAtomically(const QImage& image, const QString& path, const char* format, int quality)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, format, quality)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage scaledOverWhite(const QImage& image, const QSizeF& maxSize, QSizeF* scaled)
{
    const QSizeF d = ThumbsUtilities::getScaledPageDimension(QSizeF(image.size()), maxSize);
    if (scaled)
        *scaled = d;
    const QSize pixels(std::max(1, int(d.width())), std::max(1, int(d.height())));
    QImage out(pixels, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), pixels), image);
    return out;
}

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

QSizeF ThumbsUtilities::getScaledPageDimension(const QSizeF& size, const QSizeF& maxSize)
{
    const double w = size.width();
    const double h = size.height();
    const double mw = maxSize.width();
    const double mh = maxSize.height();
    if (w != 0 && h != 0 && (w > mw || h > mh)) {
        const double rw = mw / w;
        const double rh = mh / h;
        if (rw > rh)
            return QSizeF(std::trunc(rh * w), mh);
        return QSizeF(mw, std::trunc(rw * h));
    }
    return size;
}

void ThumbsUtilities::createImageFile(const QImage& image, const QString& path, QSizeF* retImageSize)
{
    if (retImageSize)
        *retImageSize = QSizeF(image.size());
    writeAtomically(image, path, "PNG", 100);
}

void ThumbsUtilities::createScaledImageFile(const QImage& image, const QString& path, const QSizeF& maxSize,
                                            QSizeF* retImageSize, double compression)
{
    const QImage scaled = scaledOverWhite(image, maxSize, retImageSize);
    writeAtomically(scaled, path, "JPEG", int(std::lround(std::clamp(compression, 0.0, 1.0) * 100)));
}

void ThumbsUtilities::saveImage(const QString& path, const QImage& image)
{
    if (image.isNull())
        return;
    if (!writeAtomically(image, path, "JPEG", -1))
        PZ_LOG_ERROR("Failed to write image");
}

QImage ThumbsUtilities::firstFrameOfMovie(const QString& moviePath)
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
    bool flushing = false;
    while (true) {
        if (!flushing) {
            const int read = av_read_frame(d.format, d.packet);
            if (read < 0) {
                flushing = true;
                avcodec_send_packet(d.codec, nullptr);
            } else {
                if (d.packet->stream_index == stream)
                    avcodec_send_packet(d.codec, d.packet);
                av_packet_unref(d.packet);
            }
        }
        const int got = avcodec_receive_frame(d.codec, d.frame);
        if (got == 0)
            return toImage(d.frame);
        if (got == AVERROR_EOF || (flushing && got != AVERROR(EAGAIN)))
            return {};
        if (flushing && got == AVERROR(EAGAIN))
            return {};
    }
}

void ThumbsUtilities::createImageForVedio(const QString& moviePath, const QString& imagePath,
                                          const QString& thumbnailPath, QSizeF* imageSize)
{
    const QImage frame = firstFrameOfMovie(moviePath);
    if (frame.isNull()) {
        if (imageSize)
            *imageSize = QSizeF(0, 0);
        return;
    }
    const QSizeF big = getScaledPageDimension(QSizeF(frame.size()), QSizeF(1024, 1024));
    const QImage large = frame.scaled(big.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    saveImage(imagePath, large);
    if (imageSize)
        *imageSize = QSizeF(large.size());
    const QSizeF small = getScaledPageDimension(QSizeF(frame.size()), QSizeF(320, 280));
    saveImage(thumbnailPath, frame.scaled(small.toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void ThumbsUtilities::createImageForImage(const QString& picturePath, const QString& imagePath,
                                          const QString& thumbnailPath, QSizeF* imageSize)
{
    const QImage picture(picturePath);
    if (picture.isNull())
        return;
    createScaledImageFile(picture, imagePath, QSizeF(1024, 1024), imageSize, 0.5);
    createScaledImageFile(picture, thumbnailPath, QSizeF(320, 280), nullptr, 0.5);
}

void ThumbsUtilities::createImageForAudio(const QString& audioPath, const QString& imagePath,
                                          const QString& thumbnailPath, QSizeF* imageSize)
{
    AVFormatContext* format = nullptr;
    const QByteArray path = audioPath.toUtf8();
    if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0)
        return;
    avformat_find_stream_info(format, nullptr);
    const auto tag = [format](const char* key) -> QString {
        const AVDictionaryEntry* e = av_dict_get(format->metadata, key, nullptr, 0);
        return e ? QString::fromUtf8(e->value) : QString();
    };
    if (const QString title = tag("title"); !title.isEmpty())
        PZ_LOG("title: [%@]", title);
    if (const QString artist = tag("artist"); !artist.isEmpty())
        PZ_LOG("artist: [%@]", artist);
    if (format->duration > 0)
        PZ_LOG("%@ = [%@]", QStringLiteral("duration"), QString::number(double(format->duration) / AV_TIME_BASE));
    QImage picture;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0)
            continue;
        PZ_LOG("%@", QStringLiteral("artwork"));
        const QImage found = QImage::fromData(stream->attached_pic.data, stream->attached_pic.size);
        if (!found.isNull())
            picture = found;
    }
    avformat_close_input(&format);
    if (picture.isNull())
        return;
    writeAtomically(picture, imagePath, "PNG", 100);
    if (imageSize)
        *imageSize = QSizeF(picture.size());
    createScaledImageFile(picture, thumbnailPath, QSizeF(320, 280), nullptr, 0.5);
}
