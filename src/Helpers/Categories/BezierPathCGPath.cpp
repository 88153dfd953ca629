/*
 * Replays a list of path elements onto a QPainterPath, so each line or curve starts where the
 * previous element left the pen.
 */
#include "Helpers/Categories/BezierPathCGPath.h"

std::optional<QPainterPath> BezierPathCGPath::CGPath(const QList<Element>& elements)
{
    // Nullopt lets callers tell "no elements" from a path that is merely empty.
    if (elements.isEmpty())
        return std::nullopt;
    QPainterPath path;
    for (const Element& element : elements) {
        switch (element.kind) {
        case Element::MoveTo:
            path.moveTo(element.points[0]);
            break;
        case Element::LineTo:
            path.lineTo(element.points[0]);
            break;
        case Element::CurveTo:
            path.cubicTo(element.points[0], element.points[1], element.points[2]);
            break;
        case Element::ClosePath:
            path.closeSubpath();
            break;
        }
    }
    return path;
}
