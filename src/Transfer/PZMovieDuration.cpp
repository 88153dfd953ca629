/*
 * Takes a movie's length from the media player's asset loader and treats a failed load and a
 * length of zero or less alike.
 */
#include "Transfer/PZMovieDuration.h"

#include "Capture/MediaPlayer/PZMediaPlayerAsset.h"

#include <cmath>

std::optional<double> PZMovieDuration::secondsOfFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const PZMediaPlayerAsset::Info info = PZMediaPlayerAsset::load(path);
    if (info.failed || info.duration <= 0)
        return std::nullopt;
    return info.duration;
}

quint64 PZMovieDuration::wholeSecondsOfFile(const QString& path)
{
    const std::optional<double> seconds = secondsOfFile(path);
    // A movie of 59.97 seconds gives 59; one of 0.4 seconds gives 0, just as an unreadable file
    // does.
    return seconds && *seconds > 0 ? quint64(std::trunc(*seconds)) : 0;
}
