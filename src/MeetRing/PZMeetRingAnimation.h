#pragma once
// The two pulsing rings of the ring window as plain numbers: at any time since
// the panel was set up, each ring's place in its one-second cycle, its eased
// progress, scale, opacity and border width. The view only draws them.
#include <QRectF>

struct PZMeetRingFrame {
    double phase = 0;     // 0..1 within the cycle
    double progress = 0;  // the phase eased in and out
    double scale = 1;
    double opacity = 1;
    double borderWidth = 6;
};

class PZMeetRingAnimation {
public:
    static constexpr int kRingCount = 2;
    static constexpr double kCycleSeconds = 1.0;
    static constexpr double kFromScale = 1.0;
    static constexpr double kToScale = 1.8;
    static constexpr double kFromOpacity = 1.0;
    static constexpr double kToOpacity = 0.0;
    static constexpr double kFromBorder = 6.0;
    static constexpr double kToBorder = 1.0;
    // How far inside the avatar's edge a ring starts.
    static constexpr double kInset = 4.0;

    // Seconds ring `ring` had already run when the panel was set up: both
    // rings show from the first frame, half a cycle apart.
    static double beginOffset(int ring) { return 2.2 - 0.5 * ring; }
    static double phase(int ring, double elapsedSeconds);
    // The standard ease-in-ease-out timing curve (cubic Bezier 0.42, 0, 0.58, 1).
    static double easeInEaseOut(double t);
    static PZMeetRingFrame frame(int ring, double elapsedSeconds);
    // The ring's unscaled frame for an avatar frame, and that frame scaled
    // about its centre.
    static QRectF baseRect(const QRectF& avatarFrame);
    static QRectF scaledRect(const QRectF& avatarFrame, double scale);
};
