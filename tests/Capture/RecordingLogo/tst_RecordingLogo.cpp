// The logo picture of a recording: the fitting of the logo into its box and
// the picture drawn with it.
#include "Capture/Recording/PZRecordingLogo.h"

#include <QGuiApplication>
#include <QtTest>

class tst_RecordingLogo : public QObject {
    Q_OBJECT
private slots:
    void fittedRect_data()
    {
        QTest::addColumn<QSizeF>("logo");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QRectF>("fitted");
        // The smaller ratio wins: min(80/100, 80/50) = 0.8 gives 80 by 40, and half of the 40 left
        // over in height moves the top from 10 to 30.
        QTest::newRow("wide logo, square box") << QSizeF(100, 50) << QRectF(10, 10, 80, 80) << QRectF(10, 30, 80, 40);
        QTest::newRow("tall logo, wide box") << QSizeF(20, 40) << QRectF(0, 0, 200, 100) << QRectF(75, 0, 50, 100);
        QTest::newRow("small logo grows") << QSizeF(10, 10) << QRectF(0, 0, 50, 30) << QRectF(10, 0, 30, 30);
        // A side below one gives an empty rectangle at the box's corner, not a logo scaled up to a
        // sliver.
        QTest::newRow("logo under a point") << QSizeF(0.5, 40) << QRectF(5, 6, 80, 80) << QRectF(5, 6, 0, 0);
        QTest::newRow("box under a point") << QSizeF(40, 40) << QRectF(5, 6, 80, 0.5) << QRectF(5, 6, 0, 0);
    }
    void fittedRect()
    {
        QFETCH(QSizeF, logo);
        QFETCH(QRectF, box);
        QFETCH(QRectF, fitted);
        QCOMPARE(PZRecordingLogo::fittedRect(logo, box), fitted);
    }

    void theLogoStandsInTheMiddleOnDarkGrey()
    {
        // At 40 by 20 the logo has the 2:1 shape of the 160 by 80 box, so it grows fourfold and
        // leaves no margin inside it.
        QImage logo(40, 20, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        const QImage image = PZRecordingLogo::imageForRecording(QSize(200, 100), logo);
        QCOMPARE(image.size(), QSize(200, 100));
        // Dark grey, three quarters opaque, outside the box of 160 by 80 at (20, 10).
        for (const QPoint& outside : {QPoint(0, 0), QPoint(10, 50), QPoint(199, 99), QPoint(100, 5)}) {
            const QColor c = image.pixelColor(outside);
            QVERIFY2(qAbs(c.red() - 33) <= 1 && qAbs(c.green() - 33) <= 1 && qAbs(c.blue() - 33) <= 1, qPrintable(c.name()));
            // Three quarters of 255 is 191.25; the tolerance of one takes up the rounding.
            QVERIFY(qAbs(c.alpha() - 191) <= 1);
        }
        // The logo fills the box whole.
        for (const QPoint& inside : {QPoint(21, 11), QPoint(100, 50), QPoint(178, 88)})
            QCOMPARE(image.pixelColor(inside), QColor(Qt::red));
    }

    void theProductsLogoIsDrawn()
    {
        const QImage image = PZRecordingLogo::imageForRecording(QSize(320, 180));
        QCOMPARE(image.size(), QSize(320, 180));
        const QColor corner = image.pixelColor(0, 0);
        const QColor middle = image.pixelColor(160, 90);
        // Comparing the middle with the corner shows that something was drawn without tying the
        // test to the artwork.
        QVERIFY2(middle != corner, qPrintable(middle.name()));
        QVERIFY(PZRecordingLogo::imageForRecording(QSize()).isNull());
    }
};

int main(int argc, char** argv)
{
    // Set before the application is made, which picks its platform plugin then; the test needs no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tst_RecordingLogo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RecordingLogo.moc"
