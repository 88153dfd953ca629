/*
 * Computes a clip's rectangles from the sizes passed in, keeping no state.
 */
#include "Capture/Shades/PZClipGeometry.h"

QRectF PZClipGeometry::initialSelection(const QSizeF& screenSize)
{
    return QRectF((screenSize.width() - kSelectionWidth) / 2, (screenSize.height() - kSelectionHeight) / 2,
                  kSelectionWidth, kSelectionHeight);
}

QRect PZClipGeometry::clipRect(const QRect& selection)
{
    const QRect inner = selection.adjusted(kClipInset, kClipInset, -kClipInset, -kClipInset);
    // A side of 11 leaves 1; a side of 10 leaves 0, which counts as nothing left.
    return inner.isValid() ? inner : QRect();
}

QRectF PZClipGeometry::fullScreenFrame(const QSizeF& overlaySize)
{
    return QRectF(QPointF(0, 0), overlaySize);
}
