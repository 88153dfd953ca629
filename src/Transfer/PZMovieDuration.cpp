#include "Transfer/PZMovieDuration.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>

std::optional<double> PZMovieDuration::secondsOfFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return std::nullopt;
    std::optional<double> seconds;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
            seconds = double(format->duration) / AV_TIME_BASE;
        } else {
            double longest = 0;
            for (unsigned i = 0; i < format->nb_streams; ++i) {
                const AVStream* stream = format->streams[i];
                if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                    longest = std::max(longest, double(stream->duration) * av_q2d(stream->time_base));
            }
            if (longest > 0)
                seconds = longest;
        }
    }
    avformat_close_input(&format);
    return seconds;
}

quint64 PZMovieDuration::wholeSecondsOfFile(const QString& path)
{
    const std::optional<double> seconds = secondsOfFile(path);
    return seconds && *seconds > 0 ? quint64(std::trunc(*seconds)) : 0;
}
