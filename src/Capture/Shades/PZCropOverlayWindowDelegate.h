#pragma once
// What the crop overlay window reports. Each is optional: a delegate answers
// only those it cares for.
#include <QRectF>

class PZCropOverlayWindow;

class PZCropOverlayWindowDelegate {
public:
    virtual ~PZCropOverlayWindowDelegate() = default;
    // `rect` as the window received it.
    virtual void cropOverlayWindowDidSelectedRect(PZCropOverlayWindow* window, const QRectF& rect)
    {
        Q_UNUSED(window)
        Q_UNUSED(rect)
    }
    virtual void cropOverlayWindowCancleSelected(PZCropOverlayWindow* window) { Q_UNUSED(window) }
    virtual void cropOverlayWindowCircleDownCounterFinished(PZCropOverlayWindow* window) { Q_UNUSED(window) }
};
