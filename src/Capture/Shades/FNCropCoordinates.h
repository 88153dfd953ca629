#pragma once
// The two coordinate systems of the screen clip. Views and screen frames use
// the origin at the bottom left (y upwards); widgets, Qt's global positions
// and captures use the top left (y downwards).
#include <QPointF>
#include <QRectF>

class FNCropCoordinates {
public:
    // A frame inside a parent of the given height, either way round.
    static QRectF viewToWidget(const QRectF& frame, qreal parentHeight);
    static QRectF widgetToView(const QRectF& rect, qreal parentHeight);
    static QPointF widgetPointToView(const QPointF& point, qreal parentHeight);
    // A screen rectangle against the first screen's height, either way round.
    static QRectF bottomLeftToTopLeft(const QRectF& rect, qreal firstScreenHeight);
    static QRectF topLeftToBottomLeft(const QRectF& rect, qreal firstScreenHeight);
    // A selection in an overlay that covers `screen` (top-left global) to a
    // top-left global rectangle for capture.
    static QRectF overlayToGlobal(const QRectF& viewRect, const QRectF& screen);
};
