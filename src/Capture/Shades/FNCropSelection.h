#pragma once
// The selection of the crop overlay without a window: the border frame, the
// pointer mode of the last press, and the move and resize steps. Coordinates
// are the overlay's: origin at the bottom left, y upwards.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class FNCropSelection {
public:
    enum Mode { None = 0,
                Resize = 1,
                Move = 2 };
    struct Multipliers {
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
    };
    static constexpr qreal borderInset = 6;
    static constexpr qreal minimumBorderSide = 64;
    // A pointer this close to the screen's edge is at it: the last pixel is one short of the bounds.
    static constexpr qreal kEdgeReach = 1;

    FNCropSelection() = default;
    // `contentRect` is the selection; the border lies 6 points beyond it.
    explicit FNCropSelection(const QRectF& contentRect);

    QRectF borderFrame() const { return m_border; }
    QRectF contentRect() const { return m_border.adjusted(borderInset, borderInset, -borderInset, -borderInset); }
    void setBorderFrame(const QRectF& frame) { m_border = frame; }

    Mode mode() const { return m_mode; }
    QPointF anchor() const { return m_anchor; }
    Multipliers multipliers() const { return m_multipliers; }
    QPointF startPoint() const { return m_start; }

    // Chooses the mode from a press at `point`; `handleAreas` are the border's
    // grab areas in its own coordinates.
    void press(const QPointF& point, const QList<QRectF>& handleAreas);
    // One drag step; `bounds` is the superview's size.
    void drag(const QPointF& point, const QSizeF& bounds);

    // A candidate border frame held to the minimum side and to the overlay:
    // an axis too small keeps the current border's; one that starts before
    // `bounds` (the superview's) starts there and keeps the current border's
    // far edge; one that runs past the overlay's `frameSize` ends at its edge.
    QRectF boundedTooSmallOrTooBig(const QRectF& candidate, const QRectF& bounds, const QSizeF& frameSize) const;

    static Multipliers multipliersFor(const QPointF& anchor, const QSizeF& borderSize);
    // Toolbar origin: centred, 10 points above the border's bottom.
    static QPointF toolbarOrigin(const QRectF& border, const QSizeF& toolbarSize);
    // Hint frame below the bottom right corner; empty when the border is narrower.
    static QRectF hintFrame(const QRectF& border, const QSizeF& textSize);

private:
    void move(const QPointF& point);
    void resize(const QPointF& point, const QSizeF& bounds);

    QRectF m_border;
    Mode m_mode = None;
    QPointF m_anchor;
    QPointF m_start;
    Multipliers m_multipliers;
};
