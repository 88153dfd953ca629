#pragma once
// Where a clip starts and what it takes, without a window.
#include <QRect>
#include <QRectF>
#include <QSizeF>

class PZClipGeometry {
public:
    static constexpr qreal kSelectionWidth = 800;
    static constexpr qreal kSelectionHeight = 450;
    static constexpr int kClipInset = 5;

    // The first selection, centred, in the overlay's bottom-left coordinates.
    // It is not held inside a screen smaller than itself.
    static QRectF initialSelection(const QSizeF& screenSize);
    // The area an area clip takes from a selection given in global top-left
    // coordinates: 5 points inside on every side; empty when nothing is left.
    static QRect clipRect(const QRect& selection);
    // The whole overlay as a border frame, for the full-screen clip.
    static QRectF fullScreenFrame(const QSizeF& overlaySize);
};
