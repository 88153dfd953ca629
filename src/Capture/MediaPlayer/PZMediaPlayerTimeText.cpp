#include "Capture/MediaPlayer/PZMediaPlayerTimeText.h"

#include <cmath>
#include <cstdio>

QString PZMediaPlayerTimeText::textForTime(double seconds, bool valid)
{
    if (!valid || !std::isfinite(seconds))
        return QStringLiteral("--:--");
    // A player time is never before the start; a negative one would print "-1:-1".
    const long total = seconds > 0 ? static_cast<long>(seconds) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02ld:%02ld", total / 60, total % 60);
    return QString::fromLatin1(text);
}
