// The clip toolbar built in code: where its two buttons sit and how they
// follow the toolbar's top right corner.
#include "Capture/Clip/FNToolbarView.h"
#include "Helpers/Categories/ButtonTextColor.h"

#include <QPushButton>
#include <QtTest>

class tst_FNToolbarView : public QObject {
    Q_OBJECT

private slots:
    // The resized rows compare each button's place within the toolbar after one resize from the
    // starting frame.
    void theButtonsSitSideBySideAndHoldToTheTopRight_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("full");
        // Top-left widget coordinates: the buttons start at the toolbar's bottom left.
        QTest::newRow("as large as the buttons") << QRect(0, 0, 268, 30) << QSize(268, 30) << QRect(0, 0, 129, 30)
                                                 << QRect(139, 0, 129, 30);
        // The buttons start at x 0 and 139, with 50 - 30 = 20 above them. Growing 100 wider shifts
        // both by 100, to 100 and 239; the frame's own offset (10, 20) plays no part, as child
        // geometry is relative to the toolbar.
        QTest::newRow("wider") << QRect(10, 20, 300, 50) << QSize(400, 50) << QRect(100, 20, 129, 30)
                               << QRect(239, 20, 129, 30);
        QTest::newRow("taller keeps the top distance") << QRect(0, 0, 268, 30) << QSize(268, 80)
                                                       << QRect(0, 0, 129, 30) << QRect(139, 0, 129, 30);
        // Narrower than the 268 needed: both move left by 300 - 250 = 50, so the left one starts
        // at -50 and is cut off rather than squeezed.
        QTest::newRow("narrower") << QRect(0, 0, 300, 40) << QSize(250, 40) << QRect(-50, 10, 129, 30)
                                  << QRect(89, 10, 129, 30);
    }
    void theButtonsSitSideBySideAndHoldToTheTopRight()
    {
        QFETCH(QRect, frame);
        QFETCH(QSize, resized);
        QFETCH(QRect, area);
        QFETCH(QRect, full);
        FNToolbarView toolbar(frame);
        QCOMPARE(toolbar.geometry(), frame);
        // 268 points in all, 10 between.
        QCOMPARE(toolbar.clipFullButton()->geometry().left() - toolbar.clipAreaButton()->geometry().right() - 1, 10);
        // QRect::right() is left plus width minus 1, so the gap above takes 1 off (139 - 128 - 1 =
        // 10) and the span adds 1 (267 - 0 + 1 = 268).
        QCOMPARE(toolbar.clipFullButton()->geometry().right() - toolbar.clipAreaButton()->geometry().left() + 1, 268);
        // Qt holds back a hidden widget's resize event until it is shown, so the toolbar is shown
        // before the resize.
        toolbar.show();
        toolbar.resize(resized);
        QCOMPARE(toolbar.clipAreaButton()->geometry(), area);
        QCOMPARE(toolbar.clipFullButton()->geometry(), full);
    }

    void theButtonsAreTitledInWhite()
    {
        FNToolbarView toolbar(QRect(0, 0, 268, 30));
        QCOMPARE(toolbar.clipAreaButton()->text(), QStringLiteral("Clip Screen Area"));
        QCOMPARE(toolbar.clipFullButton()->text(), QStringLiteral("Clip Full Screen"));
        for (QPushButton* button : {toolbar.clipAreaButton(), toolbar.clipFullButton()}) {
            QCOMPARE(button->parentWidget(), &toolbar);
            QCOMPARE(ButtonTextColor::textColor(button), QColor(Qt::white));
            QVERIFY(button->isFlat());
            QVERIFY(!button->isCheckable());
        }
    }
};

QTEST_MAIN(tst_FNToolbarView)
#include "tst_FNToolbarView.moc"
