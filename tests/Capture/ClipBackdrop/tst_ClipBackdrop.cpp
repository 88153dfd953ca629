// The shade's picture written into a window's buffer: dimmed outside the
// selection, as it is inside, opaque, only where asked, and the same when the
// work is split between threads.
#include "Capture/Shades/PZClipBackdrop.h"

#include <QPainter>
#include <QtTest>

namespace {

// A picture whose every pixel differs, with the unused top byte left at zero
// as the X server hands it out.
QImage pattern(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = quint32((x * 7) & 0xff) << 16 | quint32((y * 5) & 0xff) << 8 | quint32((x + y) & 0xff);
    }
    return image;
}

constexpr quint32 kUntouched = 0x12345678u;

// What the target should show: the painter's own result for black paint of
// `alpha` over the opaque picture outside `clear`, black where there is no picture.
QImage expected(const QSize& size, const QImage& picture, const QRect& clear, qreal alpha)
{
    QImage result(size, QImage::Format_RGB32);
    result.fill(Qt::black);
    QPainter painter(&result);
    if (!picture.isNull()) {
        QImage opaque = picture;
        for (int y = 0; y < opaque.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(opaque.scanLine(y));
            for (int x = 0; x < opaque.width(); ++x)
                row[x] |= 0xff000000u;
        }
        painter.drawImage(0, 0, opaque);
    }
    painter.setClipRegion(QRegion(result.rect()) - clear);
    painter.fillRect(result.rect(), QColor::fromRgbF(0, 0, 0, alpha));
    return result;
}

bool near(quint32 got, quint32 want)
{
    const auto off = [](int a, int b) { return qAbs(a - b) <= 1; };
    return (got >> 24) == (want >> 24) && off(qRed(got), qRed(want)) && off(qGreen(got), qGreen(want))
        && off(qBlue(got), qBlue(want));
}

}  // namespace

class tst_ClipBackdrop : public QObject {
    Q_OBJECT

private slots:
    void writesTheAreaDimmedAndTheSelectionClear_data();
    void writesTheAreaDimmedAndTheSelectionClear();
    void leavesOtherBuffersAlone();
};

void tst_ClipBackdrop::writesTheAreaDimmedAndTheSelectionClear_data()
{
    QTest::addColumn<QSize>("targetSize");
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRegion>("area");
    QTest::addColumn<QRect>("clear");
    QTest::addColumn<qreal>("alpha");

    const QSize small(40, 30);
    QTest::newRow("whole, half dimmed") << small << small << QRegion(0, 0, 40, 30) << QRect(10, 5, 20, 10) << 0.5;
    QTest::newRow("not dimmed") << small << small << QRegion(0, 0, 40, 30) << QRect(10, 5, 20, 10) << 0.0;
    QTest::newRow("black") << small << small << QRegion(0, 0, 40, 30) << QRect(10, 5, 20, 10) << 1.0;
    QTest::newRow("no selection") << small << small << QRegion(0, 0, 40, 30) << QRect() << 0.5;
    QTest::newRow("selection past the edges") << small << small << QRegion(0, 0, 40, 30) << QRect(-5, 20, 60, 30)
                                              << 0.5;
    QTest::newRow("two parts crossing the selection")
        << small << small << (QRegion(3, 2, 10, 20) + QRegion(25, 8, 15, 22)) << QRect(8, 6, 20, 12) << 0.5;
    QTest::newRow("picture smaller than the window")
        << small << QSize(25, 18) << QRegion(0, 0, 40, 30) << QRect(20, 10, 15, 15) << 0.5;
    QTest::newRow("no picture") << small << QSize() << QRegion(0, 0, 40, 30) << QRect(5, 5, 10, 10) << 0.5;
    // Large enough to be written by several threads; odd sizes put band edges
    // inside the selection.
    const QSize large(1601, 1399);
    QTest::newRow("large, split in bands") << large << large << QRegion(0, 0, 1601, 1399)
                                           << QRect(301, 257, 777, 611) << 0.5;
    QTest::newRow("large, two parts") << large << large << (QRegion(0, 0, 1601, 700) + QRegion(100, 700, 1200, 699))
                                      << QRect(0, 650, 1601, 100) << 0.3;
}

void tst_ClipBackdrop::writesTheAreaDimmedAndTheSelectionClear()
{
    QFETCH(QSize, targetSize);
    QFETCH(QSize, pictureSize);
    QFETCH(QRegion, area);
    QFETCH(QRect, clear);
    QFETCH(qreal, alpha);

    const QImage picture = pictureSize.isEmpty() ? QImage() : pattern(pictureSize);
    QImage target(targetSize, QImage::Format_RGB32);
    target.fill(kUntouched);
    const quint32 untouched = reinterpret_cast<const quint32*>(target.constBits())[0];
    QVERIFY(PZClipBackdrop::canPaintInto(target));
    PZClipBackdrop::paint(target, picture, area, clear, alpha);

    const QImage want = expected(targetSize, picture, clear, alpha);
    int wrong = 0;
    QString first;
    for (int y = 0; y < targetSize.height(); ++y) {
        for (int x = 0; x < targetSize.width(); ++x) {
            const QPoint p(x, y);
            const quint32 got = reinterpret_cast<const quint32*>(target.constScanLine(y))[x];
            const bool inArea = area.contains(p);
            const quint32 shown = inArea ? reinterpret_cast<const quint32*>(want.constScanLine(y))[x] : untouched;
            if (inArea ? !near(got, shown) : got != shown) {
                if (!wrong++)
                    first = QStringLiteral("(%1, %2) is %3, not %4")
                                .arg(x)
                                .arg(y)
                                .arg(got, 8, 16, QLatin1Char('0'))
                                .arg(shown, 8, 16, QLatin1Char('0'));
            }
        }
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels wrong, first %2").arg(wrong).arg(first)));
}

void tst_ClipBackdrop::leavesOtherBuffersAlone()
{
    // A buffer it cannot write (scaled, or of another pixel size) is left for the painter.
    QImage scaled(20, 20, QImage::Format_RGB32);
    scaled.setDevicePixelRatio(2);
    QImage narrow(20, 20, QImage::Format_RGB16);
    QVERIFY(!PZClipBackdrop::canPaintInto(scaled));
    QVERIFY(!PZClipBackdrop::canPaintInto(narrow));
    QVERIFY(!PZClipBackdrop::canPaintInto(QImage()));
    narrow.fill(0x1234);
    const QImage before = narrow;
    PZClipBackdrop::paint(narrow, pattern(QSize(20, 20)), QRegion(0, 0, 20, 20), QRect(), 0.5);
    QCOMPARE(narrow, before);
}

QTEST_GUILESS_MAIN(tst_ClipBackdrop)
#include "tst_ClipBackdrop.moc"
