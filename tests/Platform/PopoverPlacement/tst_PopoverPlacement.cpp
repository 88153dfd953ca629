/*
 * Checks the geometry of placing a popover: under or above an anchor, at a point, and whether a
 * tray host's click point can be believed. The data functions give positions and sizes as plain
 * numbers, and the tests compare what PopoverPlacement computes from them with the expected
 * result, so no window or real screen takes part.
 */
#include "Platform/PopoverPlacement.h"

#include <QtTest>

class tst_PopoverPlacement : public QObject {
    Q_OBJECT
private slots:
    void underAnchor_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1920, 1080);
        // The anchor's middle is 900 + 11 = 911, and less half the width, 150, that gives 761; its
        // lower edge gives the top, 22.
        QTest::newRow("centred below") << QRect(900, 0, 22, 22) << QSize(300, 400) << screen
                                       << QRect(761, 22, 300, 400);
        // Centring gives 1897 + 11 - 150 = 1758, which would end at 2058; it is moved left to 1920
        // - 300 = 1620.
        QTest::newRow("tray at the right edge") << QRect(1897, 1, 22, 22) << QSize(300, 400) << screen
                                                << QRect(1620, 23, 300, 400);
        QTest::newRow("tray at the left edge") << QRect(0, 0, 22, 22) << QSize(300, 400) << screen
                                               << QRect(0, 22, 300, 400);
        // Below, 1080 + 400 would leave the screen, so the popover ends where the anchor starts:
        // 1058 - 400 = 658.
        QTest::newRow("tray at the bottom goes above") << QRect(1800, 1058, 22, 22) << QSize(300, 400) << screen
                                                       << QRect(1620, 658, 300, 400);
        QTest::newRow("second screen") << QRect(3000, 0, 22, 22) << QSize(300, 400)
                                       << QRect(1920, 0, 1280, 1024) << QRect(2861, 22, 300, 400);
        // Below would end at 522 + 800 = 1322 and above would start at 500 - 800 = -300, so it is
        // held to the bottom edge, 1080 - 800 = 280, and covers the anchor.
        QTest::newRow("taller than the room either way") << QRect(900, 500, 22, 22) << QSize(300, 800) << screen
                                                         << QRect(761, 280, 300, 800);
        QTest::newRow("larger than the screen keeps top left") << QRect(10, 0, 22, 22) << QSize(2500, 1200)
                                                               << screen << QRect(0, 0, 2500, 1200);
        // A null screen sets no limits: centring and the place below stand as computed.
        QTest::newRow("no screen known") << QRect(100, 0, 20, 20) << QSize(40, 40) << QRect()
                                         << QRect(90, 20, 40, 40);
    }

    void underAnchor()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QCOMPARE(PopoverPlacement::frameUnderAnchor(anchor, size, screen), expected);
    }

    void atPoint_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("expected");
        // A point counts as an anchor one pixel high: the top is 500 + 1 and the left 960 - 150.
        QTest::newRow("middle") << QPoint(960, 500) << QRect(810, 501, 300, 400);
        QTest::newRow("bottom right corner") << QPoint(1919, 1079) << QRect(1620, 679, 300, 400);
        QTest::newRow("top left corner") << QPoint(0, 0) << QRect(0, 1, 300, 400);
    }

    void atPoint()
    {
        QFETCH(QPoint, point);
        QFETCH(QRect, expected);
        QCOMPARE(PopoverPlacement::frameAtPoint(point, QSize(300, 400), QRect(0, 0, 1920, 1080)), expected);
    }

    // Whether a tray host's point can be where its icon is: some hosts send the
    // click's place inside the icon, which lands at the top left corner.
    void hostClickPoint_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QList<QRect>>("screens");  // geometry, available, ...
        QTest::addColumn<bool>("taken");
        const QRect one(0, 0, 1280, 800);
        const QList<QRect> bare{one, one};
        const QList<QRect> twoBare{one, one, QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1080)};
        QTest::newRow("a bar's icon on screen") << QPoint(1250, 14) << bare << true;
        QTest::newRow("no point") << QPoint(0, 0) << bare << false;
        // Too near the origin on both axes to be told from a place inside an icon, so it is
        // refused.
        QTest::newRow("inside the icon") << QPoint(11, 14) << bare << false;
        QTest::newRow("inside the icon, its far corner") << QPoint(21, 21) << bare << false;
        QTest::newRow("inside a large icon") << QPoint(40, 30) << bare << false;
        QTest::newRow("inside the icon, a second output") << QPoint(11, 14) << twoBare << false;
        QTest::newRow("the second output's bar") << QPoint(3150, 12) << twoBare << true;
        // 60 lies past the 48 the test passes in, and one axis is enough for the point to be
        // taken.
        QTest::newRow("beyond an icon's size") << QPoint(60, 14) << bare << true;
        QTest::newRow("on no screen") << QPoint(5000, 14) << bare << false;
        QTest::newRow("off the left of every screen") << QPoint(-5, 10) << bare << false;
        // A panel along the top or the left edge may hold the icon there.
        QTest::newRow("a panel at the top") << QPoint(11, 14) << QList<QRect>{one, QRect(0, 30, 1280, 770)} << true;
        QTest::newRow("a panel at the left") << QPoint(11, 14) << QList<QRect>{one, QRect(40, 0, 1240, 800)} << true;
        QTest::newRow("a panel at the bottom only") << QPoint(11, 14) << QList<QRect>{one, QRect(0, 0, 1280, 770)}
                                                    << false;
        // The panel must be on the screen that holds the point; one on the other output does not
        // help.
        QTest::newRow("a panel on another screen") << QPoint(11, 14)
                                                   << QList<QRect>{one, one, QRect(1280, 0, 1920, 1080),
                                                                   QRect(1280, 30, 1920, 1050)}
                                                   << false;
    }

    void hostClickPoint()
    {
        QFETCH(QPoint, point);
        QFETCH(QList<QRect>, screens);
        QFETCH(bool, taken);
        QList<PopoverPlacement::ScreenArea> areas;
        // Two rectangles at a time make one screen, geometry first; an odd one left over is
        // ignored.
        for (qsizetype i = 0; i + 1 < screens.size(); i += 2)
            areas.append({screens.at(i), screens.at(i + 1)});
        const std::optional<QPoint> result = PopoverPlacement::hostClickPoint(point, areas, 48);
        QCOMPARE(result.has_value(), taken);
        if (taken)
            QCOMPARE(*result, point);
    }
};

// No application object is made, so what is tested here must work without one.
QTEST_APPLESS_MAIN(tst_PopoverPlacement)
#include "tst_PopoverPlacement.moc"
