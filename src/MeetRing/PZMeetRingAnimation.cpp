/*
 * Turns elapsed time into drawing values with functions that keep no state, so the same time gives
 * the same frame. frame() takes the phase, eases it, and uses that one progress to interpolate
 * scale, opacity and border width together.
 */
#include "MeetRing/PZMeetRingAnimation.h"

#include <QtMath>

#include <cmath>

double PZMeetRingAnimation::phase(int ring, double elapsedSeconds)
{
    // The offsets are 2.2 s and 1.7 s, so at time 0 the rings stand at phases 0.2 and 0.7.
    const double t = std::fmod(elapsedSeconds + beginOffset(ring), kCycleSeconds);
    // fmod keeps the sign of its first argument, so a negative sum is moved up by one cycle.
    return t < 0 ? t + kCycleSeconds : t;
}

double PZMeetRingAnimation::easeInEaseOut(double t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    // x(s) and y(s) of the Bezier curve through (0,0), (0.42,0), (0.58,1), (1,1).
    const auto bezier = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // x(s) rises monotonically: halve the interval until it holds t.
    double low = 0;
    double high = 1;
    double s = t;
    // Sixty halvings shrink the interval to 2^-60, as fine as a double needs here; y is then read
    // at that s.
    for (int i = 0; i < 60; ++i) {
        s = (low + high) / 2;
        if (bezier(s, 0.42, 0.58) < t)
            low = s;
        else
            high = s;
    }
    return bezier(s, 0.0, 1.0);
}

PZMeetRingFrame PZMeetRingAnimation::frame(int ring, double elapsedSeconds)
{
    PZMeetRingFrame f;
    f.phase = phase(ring, elapsedSeconds);
    f.progress = easeInEaseOut(f.phase / kCycleSeconds);
    f.scale = kFromScale + (kToScale - kFromScale) * f.progress;
    f.opacity = kFromOpacity + (kToOpacity - kFromOpacity) * f.progress;
    f.borderWidth = kFromBorder + (kToBorder - kFromBorder) * f.progress;
    return f;
}

QRectF PZMeetRingAnimation::baseRect(const QRectF& avatarFrame)
{
    return avatarFrame.adjusted(kInset, kInset, -kInset, -kInset);
}

QRectF PZMeetRingAnimation::scaledRect(const QRectF& avatarFrame, double scale)
{
    const QRectF base = baseRect(avatarFrame);
    QRectF r(0, 0, base.width() * scale, base.height() * scale);
    // A 100-point avatar has a 92-point base; at scale 1.8 it becomes 165.6 points wide around the
    // same centre.
    r.moveCenter(base.center());
    return r;
}
