// Where a clip's selection starts and which area an area clip takes.
#include "Capture/Shades/PZClipGeometry.h"

#include <QtTest>

// Checks two PZClipGeometry calculations by table: Qt Test runs each slot once for every row of
// its _data partner. The expected rectangles are written out as numbers, so a changed size or
// margin fails here.
class tst_ClipGeometry : public QObject {
    Q_OBJECT
private slots:
    void initialSelectionIsCentred_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<QRectF>("selection");
        QTest::newRow("1440 by 900") << QSizeF(1440, 900) << QRectF(320, 225, 800, 450);
        QTest::newRow("1920 by 1080") << QSizeF(1920, 1080) << QRectF(560, 315, 800, 450);
        // (1281 - 800) / 2 is 240.5 and (801 - 450) / 2 is 175.5, so rounding to whole points
        // would fail.
        QTest::newRow("odd size keeps the half point") << QSizeF(1281, 801) << QRectF(240.5, 175.5, 800, 450);
        // Not held to a screen smaller than itself.
        QTest::newRow("smaller than the selection") << QSizeF(640, 400) << QRectF(-80, -25, 800, 450);
    }
    void initialSelectionIsCentred()
    {
        QFETCH(QSizeF, screen);
        QFETCH(QRectF, selection);
        QCOMPARE(PZClipGeometry::initialSelection(screen), selection);
    }

    void clipRectLiesFivePointsInside_data()
    {
        QTest::addColumn<QRect>("selection");
        QTest::addColumn<QRect>("clip");
        QTest::newRow("400 by 300") << QRect(100, 50, 400, 300) << QRect(105, 55, 390, 290);
        QTest::newRow("off the top left") << QRect(-20, -10, 100, 100) << QRect(-15, -5, 90, 90);
        QTest::newRow("one point left") << QRect(0, 0, 11, 11) << QRect(5, 5, 1, 1);
        // The width is used up (10 - 2 * 5 = 0) while 20 points of height remain; the result must
        // still be the null rectangle, not QRect(5, 5, 0, 20).
        QTest::newRow("nothing left") << QRect(0, 0, 10, 30) << QRect();
        QTest::newRow("empty selection") << QRect() << QRect();
    }
    void clipRectLiesFivePointsInside()
    {
        QFETCH(QRect, selection);
        QFETCH(QRect, clip);
        QCOMPARE(PZClipGeometry::clipRect(selection), clip);
    }
};

QTEST_MAIN(tst_ClipGeometry)
#include "tst_ClipGeometry.moc"
