// Resizing, blurring, stretching and JPEG files of images.
#include "Helpers/Categories/ImageExtention.h"
#include "Helpers/Categories/ImageStretchable.h"
#include "Helpers/Categories/WindowFunctions.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Columns (or rows) in bands of colour, so that a crop shows which part it took.
QImage bands(const QSize& size, const QList<QPair<int, QRgb>>& stops, bool vertical = false)
{
    // QImage leaves new pixels unset, so the last stop must reach the full width (or height) or
    // the rest holds random colours.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    int start = 0;
    // Each stop is the end of a band, not included in it, and its colour. On 200 columns {50,
    // blue}, {150, green}, {200, blue} gives blue 0 to 49, green 50 to 149 and blue 150 to 199.
    // The ends must rise.
    for (const auto& [end, colour] : stops) {
        const QRect band = vertical ? QRect(0, start, size.width(), end - start)
                                    : QRect(start, 0, end - start, size.height());
        painter.fillRect(band, QColor::fromRgba(colour));
        start = end;
    }
    return image;
}

// True when every pixel in the area matches the colour within the tolerance, in each channel and
// in alpha. The area must lie inside the image; an empty one passes without looking at a single
// pixel.
bool uniform(const QImage& image, const QRect& area, QRgb colour, int tolerance = 2)
{
    // QRect::bottom() and right() name the last row and column inside the area, hence the "<=".
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAbs(qRed(p) - qRed(colour)) > tolerance || qAbs(qGreen(p) - qGreen(colour)) > tolerance
                || qAbs(qBlue(p) - qBlue(colour)) > tolerance || qAbs(qAlpha(p) - qAlpha(colour)) > tolerance)
                return false;
        }
    }
    return true;
}

// Written as 0xAARRGGBB; the leading ff makes them opaque, so a result that turned partly
// transparent fails the comparison.
const QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

}  // namespace

class tst_ImageExtention : public QObject {
    Q_OBJECT

private slots:
    void sizedCropsTheCentre_data();
    void sizedCropsTheCentre();
    void sizedWithZeroExtentIsTheImage();
    void scaledMaxSizeKeepsAspect_data();
    void scaledMaxSizeKeepsAspect();
    void blurChangesPixelsAndKeepsSize();
    void blurKeepsUniformImagesUniform();
    void jpegOpensWithTheSize_data();
    void jpegOpensWithTheSize();
    void jpegToMissingFolderWritesNothing();
    void bitmapHasThePixels();
    void bitmapOfNothingIsNull();
    void nineParts();
    void ninePartsWithoutInsetsStretchTheWhole();
    void threeParts();
    void aspectFit_data();
    void aspectFit();
};

void tst_ImageExtention::bitmapHasThePixels()
{
    // A 2x image of 10 by 6 points: the bitmap has its 20 by 12 pixels.
    QImage image(20, 12, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // One odd pixel marks a position: scaling down to 10 by 6 or shifting the content would move
    // or blend it.
    image.setPixel(3, 4, qRgb(250, 0, 0));
    image.setDevicePixelRatio(2.0);
    const QImage bitmap = ImageExtention::CGImage(image);
    QCOMPARE(bitmap.size(), QSize(20, 12));
    // The ratio goes back to 1, so one unit of the bitmap is one pixel.
    QCOMPARE(bitmap.devicePixelRatio(), 1.0);
    QCOMPARE(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(bitmap.pixel(3, 4), qRgb(250, 0, 0));
    QCOMPARE(bitmap.pixel(0, 0), qRgb(10, 200, 30));
}

void tst_ImageExtention::bitmapOfNothingIsNull()
{
    QVERIFY(ImageExtention::CGImage(QImage()).isNull());
}

void tst_ImageExtention::sizedCropsTheCentre_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QSize>("size");

    // Only the middle band is green; the blue bands must be cut off.
    QTest::newRow("wide to square") << bands({200, 100}, {{50, kBlue}, {150, kGreen}, {200, kBlue}}) << QSize(50, 50);
    QTest::newRow("tall to square") << bands({100, 200}, {{50, kBlue}, {150, kGreen}, {200, kBlue}}, true)
                                    << QSize(40, 40);
    // No scaling is needed here: 25 rows go at the top and 25 at the bottom, leaving rows 25 to
    // 74.
    QTest::newRow("square to wide") << bands({100, 100}, {{25, kBlue}, {75, kGreen}, {100, kBlue}}, true)
                                    << QSize(100, 50);
}

void tst_ImageExtention::sizedCropsTheCentre()
{
    QFETCH(QImage, image);
    QFETCH(QSize, size);
    const QImage result = ImageExtention::imageWithSize(image, size);
    QCOMPARE(result.size(), size);
    // The outermost pixels are left out, because smooth scaling may mix in some of the
    // neighbouring blue there.
    QVERIFY(uniform(result, result.rect().adjusted(1, 1, -1, -1), kGreen));
}

void tst_ImageExtention::sizedWithZeroExtentIsTheImage()
{
    const QImage image = bands({100, 100}, {{100, kRed}});
    // An equal cacheKey means the same image data, so a size with a zero side hands the image back
    // rather than a copy or an empty one.
    QCOMPARE(ImageExtention::imageWithSize(image, QSizeF(0, 40)).cacheKey(), image.cacheKey());
    QCOMPARE(ImageExtention::imageWithSize(QImage(), QSizeF(40, 40)).isNull(), true);
}

void tst_ImageExtention::scaledMaxSizeKeepsAspect_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide, too large") << QSize(400, 200) << QSize(100, 100) << QSize(100, 50);
    QTest::newRow("tall, too large") << QSize(200, 400) << QSize(100, 100) << QSize(50, 100);
    // The width already fits, but the height needs a factor of 100 / 400 = 0.25, which also takes
    // the width from 80 to 20. The tighter side decides for both.
    QTest::newRow("too high only") << QSize(80, 400) << QSize(100, 100) << QSize(20, 100);
    QTest::newRow("fits: never enlarged") << QSize(40, 20) << QSize(100, 100) << QSize(40, 20);
}

void tst_ImageExtention::scaledMaxSizeKeepsAspect()
{
    QFETCH(QSize, source);
    QFETCH(QSize, maximum);
    QFETCH(QSize, expected);
    const QImage result = ImageExtention::imageWithScaledMaxSize(bands(source, {{source.width(), kRed}}), maximum);
    QCOMPARE(result.size(), expected);
    // Checked up to the border, since a solid image must not gain a faded or transparent edge when
    // scaled.
    QVERIFY(uniform(result, result.rect(), kRed));
}

void tst_ImageExtention::blurChangesPixelsAndKeepsSize()
{
    QImage image = bands({60, 40}, {{30, kRed}, {60, kBlue}});
    const QImage blurred = ImageExtention::imageWithBlurRadius(image, 4);
    QCOMPARE(blurred.size(), image.size());
    // The blur may return another pixel format, so the source is converted first and a difference
    // can only come from the pixels.
    QVERIFY(blurred != image.convertToFormat(blurred.format()));
    // Across the edge the two colours mix; far from it they stay.
    const QRgb middle = blurred.pixel(36, 20);
    // Column 36 lies six pixels inside the blue half, so the red found there must have been spread
    // across the edge at 30. Columns 0 to 4, checked next, are too far away to change.
    QVERIFY(qRed(middle) > 20 && qBlue(middle) > 20);
    QVERIFY(uniform(blurred, QRect(0, 0, 5, 40), kRed, 3));
}

void tst_ImageExtention::blurKeepsUniformImagesUniform()
{
    // Clamped edges: no dark or transparent fringe at the borders.
    const QImage image = bands({30, 20}, {{30, kWhite}});
    const QImage blurred = ImageExtention::imageWithBlurRadius(image, 6);
    QVERIFY(uniform(blurred, blurred.rect(), kWhite, 1));
}

void tst_ImageExtention::jpegOpensWithTheSize_data()
{
    QTest::addColumn<QSize>("size");
    // Smaller than the 8 by 8 blocks in which JPEG stores pixels, so the padding must not show in
    // the size.
    QTest::newRow("small") << QSize(3, 5);
    QTest::newRow("wide") << QSize(640, 120);
}

void tst_ImageExtention::jpegOpensWithTheSize()
{
    QFETCH(QSize, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.jpg");
    ImageExtention::saveJpgToPath(bands(size, {{size.width(), kGreen}}), path);
    QImageReader reader(path);
    // The format is found from the file itself, which proves that JPEG data was written and not
    // just a file named .jpg.
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage read = reader.read();
    QCOMPARE(read.size(), size);
    // JPEG is lossy, hence the wider tolerance.
    QVERIFY(uniform(read, read.rect(), kGreen, 12));
    // Atomic: no temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"clip.jpg"});
}

void tst_ImageExtention::jpegToMissingFolderWritesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing/clip.jpg");
    // The folder is not created beforehand; the call has to return normally and leave no file.
    ImageExtention::saveJpgToPath(bands({10, 10}, {{10, kRed}}), path);
    QVERIFY(!QFile::exists(path));
}

void tst_ImageExtention::nineParts()
{
    // 30 by 30: 10-point corners red, edges green, centre blue.
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(kGreen));
    {
        // The inner block ends the painter before the image is used again; an image should not be
        // read or copied while a painter is still active on it.
        QPainter painter(&image);
        for (const QPoint& corner : {QPoint(0, 0), QPoint(20, 0), QPoint(0, 20), QPoint(20, 20)})
            painter.fillRect(QRect(corner, QSize(10, 10)), QColor::fromRgba(kRed));
        painter.fillRect(QRect(10, 10, 10, 10), QColor::fromRgba(kBlue));
    }
    // With insets of 10 the corners keep their size, and the middle grows from 10 by 10 to 80 by
    // 40 to fill 100 by 60.
    const QImage result = ImageStretchable::stretchableImageWithSize(image, QSizeF(100, 60), {10, 10, 10, 10});
    QCOMPARE(result.size(), QSize(100, 60));
    for (const QRect& corner : {QRect(0, 0, 10, 10), QRect(90, 0, 10, 10), QRect(0, 50, 10, 10), QRect(90, 50, 10, 10)})
        QVERIFY2(uniform(result, corner.adjusted(1, 1, -1, -1), kRed), qPrintable(QString::number(corner.x())));
    // The stretched areas are checked from two pixels inside the caps, because colours may blend
    // where the parts meet.
    QVERIFY(uniform(result, QRect(12, 1, 76, 8), kGreen));
    QVERIFY(uniform(result, QRect(1, 12, 8, 36), kGreen));
    QVERIFY(uniform(result, QRect(12, 12, 76, 36), kBlue));
    // An empty target gives a null image.
    QVERIFY(ImageStretchable::stretchableImageWithSize(image, QSizeF(0, 0), {10, 10, 10, 10}).isNull());
}

void tst_ImageExtention::ninePartsWithoutInsetsStretchTheWhole()
{
    const QImage image = bands({20, 20}, {{10, kRed}, {20, kBlue}});
    // Without insets the whole image is the centre. It grows fourfold in width, moving the colour
    // edge from column 10 to 40; columns 38 to 41 are left out because they may be blended.
    const QImage result = ImageStretchable::stretchableImageWithSize(image, QSizeF(80, 40), {});
    QCOMPARE(result.size(), QSize(80, 40));
    QVERIFY(uniform(result, QRect(0, 0, 38, 40), kRed));
    QVERIFY(uniform(result, QRect(42, 0, 38, 40), kBlue));
}

void tst_ImageExtention::threeParts()
{
    const QImage image = bands({20, 8}, {{5, kRed}, {15, kGreen}, {20, kBlue}});
    // The 50 is the width of the stretched middle, not of the result: 5 + 50 + 5 gives 60. The
    // height stays at 8.
    const QImage result = ImageStretchable::stretchableImageWithLeftCapWidth(image, 5, 50, 5);
    QCOMPARE(result.size(), QSize(60, 8));
    QVERIFY(uniform(result, QRect(0, 0, 5, 8), kRed));
    QVERIFY(uniform(result, QRect(6, 0, 48, 8), kGreen));
    QVERIFY(uniform(result, QRect(55, 0, 5, 8), kBlue));
}

void tst_ImageExtention::aspectFit_data()
{
    QTest::addColumn<QSizeF>("content");
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("wide in square") << QSizeF(200, 100) << QRectF(0, 0, 100, 100) << QRectF(0, 25, 100, 50);
    // The content fits at its own size; the free 50 points are split evenly and the origin of the
    // bounds is added: x = 10 + 25 = 35.
    QTest::newRow("tall, moved bounds") << QSizeF(50, 100) << QRectF(10, 20, 100, 100) << QRectF(35, 20, 50, 100);
    // The scaled height is 33.33, running from 33.33 to 66.67. Widening outwards to whole points
    // gives 33 to 67, a height of 34.
    QTest::newRow("fractions widen to whole points") << QSizeF(300, 100) << QRectF(0, 0, 100, 100)
                                                     << QRectF(0, 33, 100, 34);
    // Bounds as small as these, 10 wide here and 11.5 high in the next row, give an empty
    // rectangle at the origin instead of a tiny one.
    QTest::newRow("too narrow") << QSizeF(200, 100) << QRectF(0, 0, 10, 100) << QRectF(0, 0, 0, 0);
    QTest::newRow("too low") << QSizeF(200, 100) << QRectF(0, 0, 100, 11.5) << QRectF(0, 0, 0, 0);
}

void tst_ImageExtention::aspectFit()
{
    QFETCH(QSizeF, content);
    QFETCH(QRectF, bounds);
    QFETCH(QRectF, expected);
    QCOMPARE(aspectFitRectInRect(content, bounds), expected);
}

QTEST_MAIN(tst_ImageExtention)
#include "tst_ImageExtention.moc"
