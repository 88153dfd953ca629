/*
 * Computes the slider's rectangles and paints its track and knob. The plain bar and knob
 * rectangles are intermediate steps: trackRect() and knobRect() shift them into what is really
 * drawn. The offsets are fixed numbers, so the parts line up at a slider height of 20 and must be
 * changed together.
 */
#include "Capture/MediaPlayer/PZMediaPlayerSliderCell.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QColor grey(int level, double alpha)
{
    return QColor::fromRgbF(level / 255.0, level / 255.0, level / 255.0, alpha);
}

// Top to bottom: the slider draws flipped, so a 90 degree gradient runs downwards.
QLinearGradient downwards(const QRectF& rect, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

}  // namespace

QRectF PZMediaPlayerSliderCell::barRect(const QRectF& bounds)
{
    return QRectF(bounds.x(), bounds.y() + (bounds.height() - 4) / 2, bounds.width(), 4);
}

QRectF PZMediaPlayerSliderCell::plainKnobRect(const QRectF& bounds, double fraction)
{
    const double side = bounds.height();
    const double travel = std::max(0.0, bounds.width() - side);
    // Clamping keeps the knob inside the bounds; at 235x20 a fraction of 0.5 puts its left edge at
    // 107.5.
    const double f = std::clamp(fraction, 0.0, 1.0);
    return QRectF(bounds.x() + f * travel, bounds.y(), side, side);
}

QRectF PZMediaPlayerSliderCell::knobRect(const QRectF& plainKnob)
{
    // For a plain knob 20 high at y 0, the drawn one spans y 7.5 to 15.5, with its centre at 11.5.
    return QRectF(plainKnob.x() + 6, plainKnob.y() + 7.5, 8, 8);
}

QRectF PZMediaPlayerSliderCell::trackRect(const QRectF& bar)
{
    // The bar of a slider 20 high has y 8 and height 4, so the track starts at 8 + 6 - 8 = 6 and
    // ends at 17; its centre, 11.5, is also the knob's.
    return QRectF(bar.x() + 2, bar.y() + (bar.y() + bar.height()) / 2 - 8, bar.width() - 4, 11);
}

void PZMediaPlayerSliderCell::drawKnob(QPainter& painter, const QRectF& knob)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(downwards(knob, grey(193, 0.8), grey(120, 0.8)));
    painter.drawEllipse(knob);
    // An 8 by 8 knob leaves a 4 by 4 centre inside a ring 2 wide.
    const QRectF inner = knob.adjusted(2, 2, -2, -2);
    painter.setBrush(downwards(inner, grey(154, 0.8), grey(127, 0.8)));
    painter.drawEllipse(inner);
    painter.restore();
}

void PZMediaPlayerSliderCell::drawBar(QPainter& painter, const QRectF& bar, const QBrush& fill)
{
    const QRectF track = trackRect(bar);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath outer;
    outer.addRoundedRect(track, 4, 4);
    painter.fillPath(outer, downwards(track, grey(3, 0.8), grey(23, 0.8)));
    QPainterPath inner;
    inner.addRoundedRect(track.adjusted(1, 1, -1, -1), 4, 4);
    painter.fillPath(inner, fill);
    painter.restore();
}

QBrush PZMediaPlayerSliderCell::defaultFill()
{
    // A shade lighter than the outer track, so the groove reads on the dark bar.
    return QBrush(QColor::fromRgbF(60 / 255.0, 60 / 255.0, 60 / 255.0, 0.8));
}
