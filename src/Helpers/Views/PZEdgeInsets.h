#pragma once
// Edge insets of a button's title or image, in points.
#include <QRectF>

struct PZEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const PZEdgeInsets&) const = default;

    // The frame moved by the insets. This is the buttons' long-standing rule:
    // the frame shifts by (left, top) and grows by (left - right, top - bottom)
    // rather than shrinking on both sides; layouts were tuned against it.
    QRectF applied(const QRectF& frame) const
    {
        return QRectF(frame.x() + left, frame.y() + top, frame.width() - (right - left),
                      frame.height() - (bottom - top));
    }
};
