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
        QTest::newRow("centred below") << QRect(900, 0, 22, 22) << QSize(300, 400) << screen
                                       << QRect(761, 22, 300, 400);
        QTest::newRow("tray at the right edge") << QRect(1897, 1, 22, 22) << QSize(300, 400) << screen
                                                << QRect(1620, 23, 300, 400);
        QTest::newRow("tray at the left edge") << QRect(0, 0, 22, 22) << QSize(300, 400) << screen
                                               << QRect(0, 22, 300, 400);
        QTest::newRow("tray at the bottom goes above") << QRect(1800, 1058, 22, 22) << QSize(300, 400) << screen
                                                       << QRect(1620, 658, 300, 400);
        QTest::newRow("second screen") << QRect(3000, 0, 22, 22) << QSize(300, 400)
                                       << QRect(1920, 0, 1280, 1024) << QRect(2861, 22, 300, 400);
        QTest::newRow("taller than the room either way") << QRect(900, 500, 22, 22) << QSize(300, 800) << screen
                                                         << QRect(761, 280, 300, 800);
        QTest::newRow("larger than the screen keeps top left") << QRect(10, 0, 22, 22) << QSize(2500, 1200)
                                                               << screen << QRect(0, 0, 2500, 1200);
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
};

QTEST_APPLESS_MAIN(tst_PopoverPlacement)
#include "tst_PopoverPlacement.moc"
