#pragma once
// Images drawn at any size keeping their borders.
#include <QImage>
#include <QMarginsF>
#include <QSizeF>

namespace ImageStretchable {

// Edge insets as top, left, bottom, right.
struct EdgeInsets {
    qreal top = 0;
    qreal left = 0;
    qreal bottom = 0;
    qreal right = 0;
};

// Corners keep their size; edges and the centre stretch.
QImage stretchableImageWithSize(const QImage& image, const QSizeF& size, const EdgeInsets& insets);
// Left cap, middle stretched to `middleWidth`, right cap; the image's height.
QImage stretchableImageWithLeftCapWidth(const QImage& image, float leftCapWidth, float middleWidth,
                                        float rightCapWidth);

}  // namespace ImageStretchable
