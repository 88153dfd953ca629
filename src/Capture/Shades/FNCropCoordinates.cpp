/*
 * Converts between the two y directions by mirroring in a given height. The mirror is its own
 * inverse, so paired functions do the same work; the height must be that of the parent or screen
 * the value is measured in.
 */
#include "Capture/Shades/FNCropCoordinates.h"

#include "Platform/Geometry.h"

QRectF FNCropCoordinates::viewToWidget(const QRectF& frame, qreal parentHeight)
{
    return Geometry::flipRect(frame, parentHeight);
}

QRectF FNCropCoordinates::widgetToView(const QRectF& rect, qreal parentHeight)
{
    return Geometry::flipRect(rect, parentHeight);
}

QPointF FNCropCoordinates::widgetPointToView(const QPointF& point, qreal parentHeight)
{
    return Geometry::flipPoint(point, parentHeight);
}

QRectF FNCropCoordinates::bottomLeftToTopLeft(const QRectF& rect, qreal firstScreenHeight)
{
    return Geometry::flipRect(rect, firstScreenHeight);
}

QRectF FNCropCoordinates::topLeftToBottomLeft(const QRectF& rect, qreal firstScreenHeight)
{
    return Geometry::flipRect(rect, firstScreenHeight);
}

// On a 1280x720 screen at (1920, 0), a 200x100 selection at (100, 50) flips to y = 720 - 50 - 100
// = 570 and lands at (2020, 570).
QRectF FNCropCoordinates::overlayToGlobal(const QRectF& viewRect, const QRectF& screen)
{
    return viewToWidget(viewRect, screen.height()).translated(screen.topLeft());
}
