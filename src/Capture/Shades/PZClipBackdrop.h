#pragma once
// The shade's picture of the screen written straight into the window's
// buffer in one pass: dimmed everywhere but the selection, which shows the
// picture as it is. A screen-sized picture costs a pass of tens of megabytes,
// so it is read once and written once, with no copy in between.
#include <QImage>
#include <QRect>
#include <QRegion>

class PZClipBackdrop {
public:
    // Whether `target` can be written by paint(): 32-bit pixels whose top byte
    // is alpha or unused, at one pixel per point.
    static bool canPaintInto(const QImage& target);
    // Writes `area` of `target` from the same place of `picture` (RGB32 or
    // ARGB32_Premultiplied, opaque; its pixels' top byte is not read), outside `clear` darkened by `dimAlpha`
    // (0 leaves it, 1 makes it black), as black paint of that alpha would.
    // The result is opaque. Where `picture` does not reach, black dimmed.
    static void paint(QImage& target, const QImage& picture, const QRegion& area, const QRect& clear, qreal dimAlpha);
};
