/*
 * Checks the arithmetic of choosing a crop area on plain rectangles and points, with no window.
 * Selections have their origin at the bottom left with y upwards, so a QRectF's top() is the lower
 * edge here. The press and drag tests build a selection, turn its border's size into handle areas,
 * press at a point, which settles mode and anchor, then drag and compare the border. The areas
 * depend on the border's size, so they are computed anew before each press. Further tests cover
 * the hint, toolbar and bounding rectangles and the flips between coordinate systems.
 */
#include "Capture/Shades/FNCropCoordinates.h"
#include "Capture/Shades/FNCropHandles.h"
#include "Capture/Shades/FNCropSelection.h"

#include <QTest>

namespace {

// A selection of 200 by 100 at (100, 100): border (94, 94, 212, 112).
FNCropSelection selection()
{
    return FNCropSelection(QRectF(100, 100, 200, 100));
}

// Handle areas are relative to the border's own origin, while press() and drag() take screen
// points: with the border at (94, 94), screen point (100, 100) is (6, 6) among the areas.
QList<QRectF> areas(const FNCropSelection& s)
{
    return FNCropHandles::handleRects(s.borderFrame().size());
}

const QSizeF screen(1000, 800);

}  // namespace

class tst_CropGeometry : public QObject {
    Q_OBJECT
private slots:
    // Handles are numbered counter-clockwise from the bottom left, 0 to 7, and lie wholly inside
    // the border. A middle one starts at (64 - 10) / 2 = 27, a far one at 64 - 10 = 54.
    void handleAreas_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QRectF>("area");
        QTest::newRow("smallest, bottom middle") << QSizeF(64, 64) << 1 << QRectF(27, 0, 10, 10);
        QTest::newRow("smallest, right middle") << QSizeF(64, 64) << 3 << QRectF(54, 27, 10, 10);
        QTest::newRow("top right") << QSizeF(212, 112) << 4 << QRectF(202, 102, 10, 10);
        QTest::newRow("top left") << QSizeF(212, 112) << 6 << QRectF(0, 102, 10, 10);
    }
    void handleAreas()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, handle);
        QFETCH(QRectF, area);
        QCOMPARE(FNCropHandles::handleRects(size).at(handle), area);
        // Inner dots are centred in the outer ones.
        QCOMPARE(FNCropHandles::innerDotRects(size).at(handle).center(), area.center());
    }

    // An area holds its lower and left edges but not its upper and right ones. The top middle
    // handle starts at (101, 102), which hits; x 212 and y 112, where the border ends, miss.
    void hitTesting_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("handle");
        // Border 212 by 112.
        QTest::newRow("bottom left corner") << QPointF(0, 0) << 0;
        QTest::newRow("bottom middle") << QPointF(106, 5) << 1;
        QTest::newRow("bottom right") << QPointF(211, 9) << 2;
        QTest::newRow("right edge excluded") << QPointF(212, 5) << -1;
        QTest::newRow("right middle") << QPointF(205, 56) << 3;
        QTest::newRow("top right") << QPointF(205, 105) << 4;
        QTest::newRow("top edge excluded") << QPointF(205, 112) << -1;
        QTest::newRow("top middle") << QPointF(101, 102) << 5;
        QTest::newRow("top left") << QPointF(0, 111) << 6;
        QTest::newRow("left middle") << QPointF(9, 51) << 7;
        QTest::newRow("inside, no handle") << QPointF(50, 50) << -1;
        QTest::newRow("band between handles") << QPointF(50, 2) << -1;
        QTest::newRow("outside") << QPointF(-1, 5) << -1;
    }
    void hitTesting()
    {
        QFETCH(QPointF, point);
        QFETCH(int, handle);
        QCOMPARE(FNCropHandles::handleAt(FNCropHandles::handleRects(QSizeF(212, 112)), point), handle);
    }

    // The anchor is the corner or edge middle being dragged, relative to the border's origin. The
    // rows for Move and None carry an empty point that is not compared.
    void pressMode_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPointF>("anchor");
        QTest::newRow("inside moves") << QPointF(200, 150) << int(FNCropSelection::Move) << QPointF();
        QTest::newRow("selection's own bottom left is a handle")
            << QPointF(100, 100) << int(FNCropSelection::Resize) << QPointF(0, 0);
        // Local point (56, 2) lies in no handle area but in the 6 wide band around the selection.
        // The nearest anchor is taken: bottom middle is about 50 away, bottom left about 56.
        QTest::newRow("band, bottom") << QPointF(150, 96) << int(FNCropSelection::Resize) << QPointF(106, 0);
        QTest::newRow("band, right top") << QPointF(303, 200) << int(FNCropSelection::Resize) << QPointF(212, 112);
        // Local point (106, 9) is also inside the selection, so this row holds the order of the
        // checks: a handle goes before a move.
        QTest::newRow("inside a handle area") << QPointF(200, 103) << int(FNCropSelection::Resize) << QPointF(106, 0);
        // Equal distance to bottom left and bottom middle: the later one wins.
        QTest::newRow("tie") << QPointF(94 + 53, 94) << int(FNCropSelection::Resize) << QPointF(106, 0);
        QTest::newRow("outside") << QPointF(50, 50) << int(FNCropSelection::None) << QPointF();
        QTest::newRow("border's right edge excluded") << QPointF(306, 150) << int(FNCropSelection::None) << QPointF();
    }
    void pressMode()
    {
        QFETCH(QPointF, point);
        QFETCH(int, mode);
        QFETCH(QPointF, anchor);
        FNCropSelection s = selection();
        s.press(point, areas(s));
        QCOMPARE(int(s.mode()), mode);
        if (mode == FNCropSelection::Resize)
            QCOMPARE(s.anchor(), anchor);
    }

    // Width is 1 for an anchor on the left, -1 on the right and 0 in the middle; height is 1 at
    // the top and -1 at the bottom. x and y are 1 just where the dragged edge carries the
    // rectangle's origin: left for x, bottom for y.
    void multipliers_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<QList<int>>("expected");  // width, height, x, y
        QTest::newRow("bottom left") << QPointF(0, 0) << QList<int>{1, -1, 1, 1};
        QTest::newRow("bottom middle") << QPointF(50, 0) << QList<int>{0, -1, 0, 1};
        QTest::newRow("right middle") << QPointF(100, 40) << QList<int>{-1, 0, 0, 0};
        QTest::newRow("top right") << QPointF(100, 80) << QList<int>{-1, 1, 0, 0};
        QTest::newRow("top left") << QPointF(0, 80) << QList<int>{1, 1, 1, 0};
    }
    void multipliers()
    {
        QFETCH(QPointF, anchor);
        QFETCH(QList<int>, expected);
        const auto m = FNCropSelection::multipliersFor(anchor, QSizeF(100, 80));
        // The extra parentheses keep the commas in the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{m.width, m.height, m.x, m.y}), expected);
    }

    void resize_data()
    {
        QTest::addColumn<QPointF>("press");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QRectF>("border");
        // Border starts at (94, 94, 212, 112).
        QTest::newRow("bottom middle down 30") << QPointF(200, 94) << QPointF(200, 64) << QRectF(94, 64, 212, 142);
        // The pointer also climbs by 20, but an edge middle changes one axis only: the width grows
        // by 40 to 252 and the height stays 112.
        QTest::newRow("right middle keeps height")
            << QPointF(305, 150) << QPointF(345, 170) << QRectF(94, 94, 252, 112);
        QTest::newRow("left middle outwards") << QPointF(94, 150) << QPointF(54, 150) << QRectF(54, 94, 252, 112);
        QTest::newRow("top left both axes") << QPointF(94, 205) << QPointF(84, 215) << QRectF(84, 94, 222, 122);
        // The width would be 212 - 206 = 6, so x and width stay together; moving just one would
        // shift the right edge. The other axis is judged by itself: 10 lower gives y 84 and height
        // 122.
        QTest::newRow("too narrow keeps x and width, height follows")
            << QPointF(94, 94) << QPointF(300, 84) << QRectF(94, 84, 212, 122);
        // 212 - 148 = 64 is still accepted, so the minimum itself is allowed.
        QTest::newRow("exactly the minimum width") << QPointF(305, 150) << QPointF(305 - 148, 150)
                                                   << QRectF(94, 94, 64, 112);
        QTest::newRow("too low keeps y and height") << QPointF(200, 205) << QPointF(200, 100)
                                                    << QRectF(94, 94, 212, 112);
        // At the screen's edge the selection (6 inside the border) reaches it.
        QTest::newRow("past the left edge") << QPointF(94, 150) << QPointF(-50, 150) << QRectF(-6, 94, 312, 112);
        // The top edge ends at 94 + 712 = 806, which is 6 above the screen, so the selection
        // inside ends exactly at 800.
        QTest::newRow("past the top edge") << QPointF(200, 205) << QPointF(200, 2000) << QRectF(94, 94, 212, 712);
        QTest::newRow("past the bottom right corner")
            << QPointF(305, 94) << QPointF(5000, -30) << QRectF(94, -6, 912, 212);
        // The last pixel of the screen is one short of its bounds.
        QTest::newRow("on the last pixel, right") << QPointF(305, 150) << QPointF(999, 150) << QRectF(94, 94, 912, 112);
        // Taken 4 inside the border, the edge would follow the pointer only to 94 - 98 = -4. At
        // the screen's edge it goes to -6 regardless of where the handle was taken.
        QTest::newRow("on the first pixel, left, taken inside the handle")
            << QPointF(98, 150) << QPointF(0, 150) << QRectF(-6, 94, 312, 112);
        // At 3 the edge just follows the pointer, and the right edge stays at 3 + 303 = 306.
        QTest::newRow("near the edge, not at it") << QPointF(94, 150) << QPointF(3, 150) << QRectF(3, 94, 303, 112);
    }
    void resize()
    {
        QFETCH(QPointF, press);
        QFETCH(QPointF, to);
        QFETCH(QRectF, border);
        FNCropSelection s = selection();
        s.press(press, areas(s));
        QCOMPARE(int(s.mode()), int(FNCropSelection::Resize));
        s.drag(to, screen);
        QCOMPARE(s.borderFrame(), border);
        QCOMPARE(s.contentRect(), border.adjusted(6, 6, -6, -6));
    }

    void resizeStepsFollowTheHeldPointer()
    {
        // Past the left limit and back: the edge follows from the held point.
        FNCropSelection s = selection();
        s.press(QPointF(94, 150), areas(s));
        s.drag(QPointF(-100, 150), screen);
        // The first drag stops the edge at -6 and counts the pointer as held at 0. Going on to 40
        // adds 40, giving x 34 and width 306 - 34 = 272; counting from -100 would give 134.
        s.drag(QPointF(40, 150), screen);
        QCOMPARE(s.borderFrame(), QRectF(34, 94, 272, 112));
    }

    void aWholeScreenCanBeChosen()
    {
        // One corner dragged to the screen's corner, then the other to the opposite one.
        FNCropSelection s = selection();
        s.press(QPointF(95, 95), areas(s));
        // y 1 counts as the screen's edge as well: following the pointer alone would put the
        // border's bottom at 0 and leave the selection 6 short.
        s.drag(QPointF(0, 1), screen);
        // topLeft() is the corner with the smallest y, so adding nearly the full size lands in the
        // top right handle. The areas come from the enlarged border; the earlier ones would no
        // longer match it.
        s.press(s.borderFrame().topLeft() + QPointF(s.borderFrame().width() - 2, s.borderFrame().height() - 2), areas(s));
        QCOMPARE(int(s.mode()), int(FNCropSelection::Resize));
        s.drag(QPointF(999, 800), screen);
        QCOMPARE(s.contentRect(), QRectF(QPointF(0, 0), screen));
    }

    void moveIsNotLimited()
    {
        FNCropSelection s = selection();
        s.press(QPointF(200, 150), areas(s));
        s.drag(QPointF(150, 120), screen);
        QCOMPARE(s.borderFrame(), QRectF(44, 64, 212, 112));
        // Each drag counts from the previous point: from (150, 120) this is -550 and -420, so 44
        // becomes -506 and 64 becomes -356.
        s.drag(QPointF(-400, -300), screen);
        QCOMPARE(s.borderFrame(), QRectF(-506, -356, 212, 112));
    }

    void dragAfterAPressOutsideDoesNothing()
    {
        FNCropSelection s = selection();
        s.press(QPointF(10, 10), areas(s));
        s.drag(QPointF(500, 500), screen);
        QCOMPARE(s.borderFrame(), QRectF(94, 94, 212, 112));
    }

    // The frame is the text's width plus 10, ends at the border's right edge and starts 15 below
    // its y: 400 - 110 = 290 and 100 - 15 = 85. A border narrower than 110 gives an empty
    // rectangle.
    void hint_data()
    {
        QTest::addColumn<QRectF>("border");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("wide") << QRectF(100, 100, 300, 200) << QRectF(290, 85, 110, 20);
        QTest::newRow("just wide enough") << QRectF(100, 100, 110, 200) << QRectF(100, 85, 110, 20);
        QTest::newRow("narrow hides") << QRectF(100, 100, 109, 200) << QRectF();
    }
    void hint()
    {
        QFETCH(QRectF, border);
        QFETCH(QRectF, frame);
        QCOMPARE(FNCropSelection::hintFrame(border, QSizeF(100, 20)), frame);
    }

    void toolbarStaysCentredAboveTheBottom()
    {
        // Centred: 100 + (400 - 120) / 2 = 240; the bottom distance is 10, so 50 + 10 = 60.
        QCOMPARE(FNCropSelection::toolbarOrigin(QRectF(100, 50, 400, 300), QSizeF(120, 30)), QPointF(240, 60));
    }

    // The selection's border (94, 94, 212, 112) on a screen of 1000 by 800.
    void boundedTooSmallOrTooBig_data()
    {
        QTest::addColumn<QRectF>("candidate");
        QTest::addColumn<QRectF>("bounded");
        QTest::newRow("inside, kept") << QRectF(50, 60, 300, 200) << QRectF(50, 60, 300, 200);
        QTest::newRow("too narrow keeps the border's x and width") << QRectF(500, 60, 40, 200) << QRectF(94, 60, 212, 200);
        QTest::newRow("too low keeps the border's y and height") << QRectF(50, 500, 300, 10) << QRectF(50, 94, 300, 112);
        // The right side comes from the border, 94 + 212 = 306, and not from the candidate, which
        // would end at 370.
        QTest::newRow("left of the screen: from 0 to the border's right") << QRectF(-30, 60, 400, 200)
                                                                          << QRectF(0, 60, 306, 200);
        QTest::newRow("below the screen: from 0 to the border's top") << QRectF(50, -20, 300, 400) << QRectF(50, 0, 300, 206);
        QTest::newRow("past the right edge ends there") << QRectF(900, 60, 300, 200) << QRectF(900, 60, 100, 200);
        QTest::newRow("past the top ends there") << QRectF(50, 700, 300, 200) << QRectF(50, 700, 300, 100);
        // The candidate also passes the right and top edges, but the rule for the left and bottom
        // decides: it ends at 306 and 206, not at 1000 and 800.
        QTest::newRow("beyond every side: to the border's far edges") << QRectF(-10, -10, 1200, 900) << QRectF(0, 0, 306, 206);
    }
    void boundedTooSmallOrTooBig()
    {
        QFETCH(QRectF, candidate);
        QFETCH(QRectF, bounded);
        const FNCropSelection s = selection();
        QCOMPARE(s.boundedTooSmallOrTooBig(candidate, QRectF(QPointF(0, 0), screen), screen), bounded);
    }

    // The flip is height - y - the rectangle's own height, as in 900 - 550 - 300 = 50. It is its
    // own inverse, so one row serves both directions.
    void conversions_data()
    {
        QTest::addColumn<QRectF>("bottomLeft");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QRectF>("topLeft");
        QTest::newRow("window server bounds") << QRectF(100, 550, 400, 300) << 900.0 << QRectF(100, 50, 400, 300);
        QTest::newRow("full height") << QRectF(0, 0, 800, 600) << 600.0 << QRectF(0, 0, 800, 600);
        // Below the first screen y is negative when counted from the bottom and exceeds the height
        // from the top: 900 + 600 - 600 = 900.
        QTest::newRow("screen below the first") << QRectF(0, -600, 800, 600) << 900.0 << QRectF(0, 900, 800, 600);
        QTest::newRow("fractional") << QRectF(10.5, 20.25, 30, 40) << 100.0 << QRectF(10.5, 39.75, 30, 40);
    }
    void conversions()
    {
        QFETCH(QRectF, bottomLeft);
        QFETCH(qreal, height);
        QFETCH(QRectF, topLeft);
        QCOMPARE(FNCropCoordinates::bottomLeftToTopLeft(bottomLeft, height), topLeft);
        QCOMPARE(FNCropCoordinates::topLeftToBottomLeft(topLeft, height), bottomLeft);
        QCOMPARE(FNCropCoordinates::viewToWidget(bottomLeft, height), topLeft);
        QCOMPARE(FNCropCoordinates::widgetToView(topLeft, height), bottomLeft);
    }

    void overlayToGlobal_data()
    {
        QTest::addColumn<QRectF>("screen");
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRectF>("global");
        QTest::newRow("first screen") << QRectF(0, 0, 1920, 1080) << QRectF(560, 315, 800, 450)
                                      << QRectF(560, 315, 800, 450);
        // The selection is flipped within its screen and then shifted by the screen's origin: x
        // 1920 + 10 = 1930, y 1024 - 24 - 200 = 800. The row above is centred vertically, so only
        // this one shows the flip.
        QTest::newRow("second screen, right") << QRectF(1920, 0, 1280, 1024) << QRectF(10, 24, 100, 200)
                                              << QRectF(1930, 800, 100, 200);
    }
    void overlayToGlobal()
    {
        // These locals hide the constant and the function of the same names at the top.
        QFETCH(QRectF, screen);
        QFETCH(QRectF, selection);
        QFETCH(QRectF, global);
        QCOMPARE(FNCropCoordinates::overlayToGlobal(selection, screen), global);
    }
};

QTEST_APPLESS_MAIN(tst_CropGeometry)
#include "tst_CropGeometry.moc"
