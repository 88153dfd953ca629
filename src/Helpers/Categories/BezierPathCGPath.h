#pragma once
// A path described element by element (moves, lines, cubic curves and
// closes, in order) turned into a drawing path for a painter.
#include <QList>
#include <QPainterPath>
#include <QPointF>

#include <array>
#include <optional>

namespace BezierPathCGPath {

struct Element {
    enum Kind { MoveTo,
                LineTo,
                CurveTo,  // points: the two control points, then the end
                ClosePath };
    Kind kind = MoveTo;
    std::array<QPointF, 3> points{};
};

// A new path holding `elements` in their order; none when there is no element to make one of.
std::optional<QPainterPath> CGPath(const QList<Element>& elements);

}  // namespace BezierPathCGPath
