#pragma once
// Geometry and drawing of the player's time slider, kept apart from the widget
// so they can be checked on an image. Rectangles are in the slider's own
// coordinates (y downwards).
#include <QBrush>
#include <QRectF>

class QPainter;

class PZMediaPlayerSliderCell {
public:
    // The thin bar a plain slider of these bounds would draw (4 points high, centred).
    static QRectF barRect(const QRectF& bounds);
    // Where a plain slider would put its knob: a square as high as the bounds,
    // travelling from the left end to the right end as `fraction` goes 0 to 1.
    static QRectF plainKnobRect(const QRectF& bounds, double fraction);
    // The knob actually drawn: the plain one moved by (6, 7.5) and made 8 by 8.
    static QRectF knobRect(const QRectF& plainKnob);
    // The track drawn for a bar rectangle.
    static QRectF trackRect(const QRectF& bar);

    static void drawKnob(QPainter& painter, const QRectF& knob);
    // Outer track with a gradient, its inside filled with `fill`; no elapsed part.
    static void drawBar(QPainter& painter, const QRectF& bar, const QBrush& fill);
    static QBrush defaultFill();
};
