#pragma once
// A picture of the product's logo the size of a recorded rectangle: the logo
// fitted into a box four fifths of the picture's size, centred, over a dark
// grey three quarters opaque, for a movie to show where the screen is not.
#include <QImage>
#include <QRectF>
#include <QSize>

class PZRecordingLogo {
public:
    // With the bundle's "recording_videobackground_logo".
    static QImage imageForRecording(const QSize& size);
    static QImage imageForRecording(const QSize& size, const QImage& logo);
    // `logo` scaled to fit `box` with its aspect kept, centred in it; empty at
    // the box's origin when the logo or the box is under a point either way.
    static QRectF fittedRect(const QSizeF& logo, const QRectF& box);
};
