// A path described element by element becomes the same drawing path: its
// elements in order, each curve's control points where they belong, each
// close back at the start of its own sub-path.
#include "Helpers/Categories/BezierPathCGPath.h"

#include <QtTest>

using Element = BezierPathCGPath::Element;

class tst_BezierPathCGPath : public QObject {
    Q_OBJECT
private slots:
    void elementsKeepTheirOrderAndPoints()
    {
        const QList<Element> elements = {
            {Element::MoveTo, {QPointF(0, 0)}},
            {Element::LineTo, {QPointF(10, 0)}},
            {Element::CurveTo, {QPointF(12, 1), QPointF(13, 8), QPointF(10, 10)}},
            {Element::ClosePath, {}},
            {Element::MoveTo, {QPointF(50, 50)}},
            {Element::LineTo, {QPointF(60, 50)}},
            {Element::LineTo, {QPointF(60, 60)}},
            {Element::ClosePath, {}},
        };
        const std::optional<QPainterPath> made = BezierPathCGPath::CGPath(elements);
        QVERIFY(made);
        const QPainterPath& path = *made;
        struct Seen {
            QPainterPath::ElementType type;
            QPointF point;
        };
        const QList<Seen> expected = {
            {QPainterPath::MoveToElement, {0, 0}},
            {QPainterPath::LineToElement, {10, 0}},
            {QPainterPath::CurveToElement, {12, 1}},
            {QPainterPath::CurveToDataElement, {13, 8}},
            {QPainterPath::CurveToDataElement, {10, 10}},
            {QPainterPath::LineToElement, {0, 0}},
            {QPainterPath::MoveToElement, {50, 50}},
            {QPainterPath::LineToElement, {60, 50}},
            {QPainterPath::LineToElement, {60, 60}},
            {QPainterPath::LineToElement, {50, 50}},
        };
        QCOMPARE(path.elementCount(), int(expected.size()));
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            QCOMPARE(e.type, expected.at(i).type);
            QCOMPARE(QPointF(e), expected.at(i).point);
        }
        // Closed: the first sub-path bounds its curve, and its inside is filled.
        QVERIFY(path.contains(QPointF(5, 2)));
        QVERIFY(!path.contains(QPointF(30, 30)));
    }

    void noElementsMakeNoPath()
    {
        QVERIFY(!BezierPathCGPath::CGPath({}).has_value());
    }
};

QTEST_APPLESS_MAIN(tst_BezierPathCGPath)
#include "tst_BezierPathCGPath.moc"
