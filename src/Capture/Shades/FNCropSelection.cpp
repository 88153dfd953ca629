/*
 * Tracks the crop border, which starts as the selected content grown by borderInset on every side,
 * through a press and its drags. press picks the mode and, for a resize, the multipliers; each
 * drag applies the step since m_start and moves m_start on, so the press has to come first.
 * Rectangles have y upwards, so QRectF's top is the lower edge. The static functions at the end
 * place a toolbar and a hint against a border.
 */
#include "Capture/Shades/FNCropSelection.h"

#include "Capture/Shades/FNCropHandles.h"

#include <algorithm>

FNCropSelection::FNCropSelection(const QRectF& contentRect)
    : m_border(contentRect.adjusted(-borderInset, -borderInset, borderInset, borderInset))
{
}

void FNCropSelection::press(const QPointF& point, const QList<QRectF>& handleAreas)
{
    // The handle areas are in the border's own coordinates, while the point is in those the border
    // is placed in.
    const QPointF inBorder = point - m_border.topLeft();
    if (FNCropHandles::contains(contentRect(), point) && FNCropHandles::handleAt(handleAreas, inBorder) < 0) {
        m_mode = Move;
    } else if (FNCropHandles::contains(m_border, point)) {
        m_mode = Resize;
        // The whole rim resizes, not only the handles: a press between two of them takes the
        // nearer one.
        m_anchor = FNCropHandles::nearestHandlePosition(m_border.size(), inBorder);
        m_multipliers = multipliersFor(m_anchor, m_border.size());
    } else {
        m_mode = None;
    }
    m_start = point;
}

void FNCropSelection::drag(const QPointF& point, const QSizeF& bounds)
{
    if (m_mode == Move)
        move(point);
    else if (m_mode == Resize)
        resize(point, bounds);
}

void FNCropSelection::move(const QPointF& point)
{
    m_border.translate(point - m_start);
    m_start = point;
}

void FNCropSelection::resize(const QPointF& point, const QSizeF& bounds)
{
    // The pointer stays on the screen; the selection may reach its edges.
    const qreal x = std::clamp(point.x(), 0.0, std::max(0.0, bounds.width()));
    const qreal y = std::clamp(point.y(), 0.0, std::max(0.0, bounds.height()));

    // Left handle, with width 1 and x 1: going from 100 to 80 gives dw = 20 and dx = 20, so the
    // left edge moves out and the right one stays. Right handle, with width -1 and x 0: going from
    // 100 to 130 gives dw = 30 and dx = 0, so the left edge stays.
    const qreal dw = m_multipliers.width * (m_start.x() - x);
    const qreal dh = m_multipliers.height * (y - m_start.y());
    const qreal dx = m_multipliers.x * dw;
    const qreal dy = m_multipliers.y * dh;
    QRectF candidate(m_border.x() - dx, m_border.y() - dy, m_border.width() + dw, m_border.height() + dh);
    // A pointer at the screen's edge puts the selection's moving edge on it,
    // wherever in the handle it was taken; no moving edge goes past it.
    const qreal left = -borderInset;
    const qreal right = bounds.width() + borderInset;
    const qreal bottom = -borderInset;
    const qreal top = bounds.height() + borderInset;
    if (m_multipliers.width != 0 && m_multipliers.x == 1 && (x <= kEdgeReach || candidate.left() < left))
        candidate.setLeft(left);
    // x is 0 for the top and bottom middle handles too; the test of width keeps those from
    // changing this axis.
    if (m_multipliers.width != 0 && m_multipliers.x == 0 && (x >= bounds.width() - kEdgeReach || candidate.right() > right))
        candidate.setRight(right);
    if (m_multipliers.height != 0 && m_multipliers.y == 1 && (y <= kEdgeReach || candidate.top() < bottom))
        candidate.setTop(bottom);
    if (m_multipliers.height != 0 && m_multipliers.y == 0 && (y >= bounds.height() - kEdgeReach || candidate.bottom() > top))
        candidate.setBottom(top);
    // An axis that would get too small keeps its current edges.
    if (candidate.width() < minimumBorderSide) {
        // setX holds the right edge and so changes the width, which is why setWidth has to follow
        // it.
        candidate.setX(m_border.x());
        candidate.setWidth(m_border.width());
    }
    if (candidate.height() < minimumBorderSide) {
        candidate.setY(m_border.y());
        candidate.setHeight(m_border.height());
    }
    m_border = candidate;
    // The clamped point is stored, so travel beyond the screen's edge does not count when the
    // pointer comes back.
    m_start = QPointF(x, y);
}

QRectF FNCropSelection::boundedTooSmallOrTooBig(const QRectF& candidate, const QRectF& bounds, const QSizeF& frameSize) const
{
    qreal x = candidate.x();
    qreal y = candidate.y();
    qreal width = candidate.width();
    qreal height = candidate.height();
    if (width < minimumBorderSide) {
        x = m_border.x();
        width = m_border.width();
    }
    if (height < minimumBorderSide) {
        y = m_border.y();
        height = m_border.height();
    }
    if (x < 0) {
        x = 0;
        // Keeps the current far edge: with bounds starting at 0, a border at 30 that is 100 wide
        // becomes 130 wide from 0.
        width = m_border.width() + m_border.x() - bounds.x();
    }
    if (y < 0) {
        y = 0;
        height = m_border.height() + m_border.y() - bounds.y();
    }
    // Measured from the candidate's own start, so that its far edge lands on the overlay's.
    if (x + width > frameSize.width())
        width = frameSize.width() - x;
    if (y + height > frameSize.height())
        height = frameSize.height() - y;
    return QRectF(x, y, width, height);
}

FNCropSelection::Multipliers FNCropSelection::multipliersFor(const QPointF& anchor, const QSizeF& borderSize)
{
    Multipliers m;
    // Exact comparison works because the anchor was built from this same size, as 0, half or the
    // full width.
    m.width = anchor.x() == 0 ? 1 : (anchor.x() == borderSize.width() ? -1 : 0);
    m.height = anchor.y() == 0 ? -1 : (anchor.y() == borderSize.height() ? 1 : 0);
    m.x = anchor.x() == 0 ? 1 : 0;
    m.y = anchor.y() == 0 ? 1 : 0;
    return m;
}

QPointF FNCropSelection::toolbarOrigin(const QRectF& border, const QSizeF& toolbarSize)
{
    return QPointF(border.center().x() - toolbarSize.width() / 2, border.y() + 10);
}

QRectF FNCropSelection::hintFrame(const QRectF& border, const QSizeF& textSize)
{
    const qreal width = static_cast<float>(textSize.width() + 10);
    const qreal height = static_cast<float>(textSize.height());
    if (border.width() < width)
        return QRectF();
    // Right-aligned and overlapping the border by 5 points: for a border at y = 200 and a height
    // of 20, the hint spans 185 to 205.
    return QRectF(border.x() + border.width() - width, border.y() - height + 5, width, height);
}
