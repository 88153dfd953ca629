/*
 * Derives picture and sound settings from the recorded area and hands them to a session. The frame
 * rate passes through a whole-number frame duration and is then capped by the screen input's rate.
 */
#include "Capture/Recording/PZRecordScreenSettings.h"

#include "Capture/Recording/PZCaptureScreenSession.h"

#include <algorithm>

PZRecordScreenSettings::PZRecordScreenSettings(const QRectF& cropRect, float frameRate, quint64 maximumFileSize)
    : m_width(int(cropRect.width()))
    , m_height(int(cropRect.height()))
    , m_averageBitRate(qint64(cropRect.width() * cropRect.height()))
    , m_frameRate(frameRate)
    , m_maximumFileSize(maximumFileSize)
{
}

PZRecordScreenSettings::FrameDuration PZRecordScreenSettings::frameDurationForRate(float rate)
{
    // A rate of 4.7 becomes 1/4 second. A rate below 1 gives timescale 0, which
    // rateForFrameDuration() turns into 0.
    return FrameDuration{1, qint32(rate)};
}

float PZRecordScreenSettings::rateForFrameDuration(const FrameDuration& duration)
{
    const double seconds = duration.seconds();
    return seconds > 0 ? float(1 / seconds) : 0;
}

float PZRecordScreenSettings::effectiveFrameRate() const
{
    const float rate = rateForFrameDuration(frameDuration());
    const float cap = maximumScreenInputFramerate();
    // A cap of 0 means the input's duration is not positive, and then no limit applies.
    return cap > 0 ? std::min(rate, cap) : rate;
}

void PZRecordScreenSettings::apply(PZCaptureScreenSession& session) const
{
    session.setFrameRate(effectiveFrameRate());
    session.setAverageBitRate(m_averageBitRate);
    session.setAudioChannels(kAudioChannels);
    session.setMaximumFileSize(m_maximumFileSize);
}
