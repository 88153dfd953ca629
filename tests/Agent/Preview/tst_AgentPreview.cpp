// The preview renderers on files made here: the fitted size, the page or
// image drawn on white, and the encoding each gives.
#include "Agent/PZAgentPreview.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Makes a PDF of blank pages with a black band on top, each page of the given size in points. The
// painter is declared after the writer and so goes first, which ends the document before the
// caller reads the file.
void writePdf(const QString& path, const QSizeF& points, int pages)
{
    QPdfWriter writer(path);
    // Size and margins are set before the painter begins, since a page already begun keeps its
    // layout.
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so the band can be measured with the
    // page's own size in points.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer opens with a page of its own: two pages take one newPage call, one page takes
        // none.
        if (i > 0)
            writer.newPage();
        // A black band across the top quarter, the rest left blank.
        painter.fillRect(QRectF(0, 0, points.width(), points.height() / 4), Qt::black);
    }
}

// Decodes a preview's bytes and gives the format found in the bytes themselves, so a case can hold
// it against the MIME type the renderer reported.
QImage decoded(const QByteArray& bytes, QByteArray* format)
{
    QBuffer buffer;
    // The data goes in before the buffer is opened, because QBuffer refuses setData while open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is asked for before read(), while the buffer still stands at the start of the
    // image.
    QImageReader reader(&buffer);
    *format = reader.format();
    return reader.read();
}
}

class tst_AgentPreview : public QObject {
    Q_OBJECT
private:
    // Shared by the cases and removed with the test object. File names carry the row's tag or a
    // name of their own, so no case reads another's file.
    QTemporaryDir m_dir;

private slots:
    // The rows pin one rule: both sides are multiplied by the smaller of max width / width and max
    // height / height, and nothing is enlarged or rounded.
    void scaledPageDimension_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<QSizeF>("max");
        QTest::addColumn<QSizeF>("expected");
        // 1024 / 3000 is the smaller factor, so the height becomes about 682.67 and keeps its
        // fraction.
        QTest::newRow("wide image, fraction kept") << QSizeF(3000, 2000) << QSizeF(1024, 1024) << QSizeF(1024, 2000 * 1024.0 / 3000);
        QTest::newRow("smaller stays") << QSizeF(500, 400) << QSizeF(1024, 1024) << QSizeF(500, 400);
        QTest::newRow("letter page into a square") << QSizeF(612, 792) << QSizeF(400, 400) << QSizeF(612 * 400.0 / 792, 400);
        QTest::newRow("square into a square") << QSizeF(800, 800) << QSizeF(400, 400) << QSizeF(400, 400);
        QTest::newRow("long strip") << QSizeF(2000, 100) << QSizeF(1024, 1024) << QSizeF(1024, 51.2);
        // The width of 300 already fits; the height gives 1024 / 2000 = 0.512, and 300 * 0.512 =
        // 153.6.
        QTest::newRow("tall, only height over") << QSizeF(300, 2000) << QSizeF(1024, 1024) << QSizeF(153.6, 1024);
        // A zero side has no ratio to scale by, so the size comes back as it was, even with the
        // other side far over the maximum.
        QTest::newRow("zero width unchanged") << QSizeF(0, 5000) << QSizeF(100, 100) << QSizeF(0, 5000);
        QTest::newRow("zero height unchanged") << QSizeF(5000, 0) << QSizeF(100, 100) << QSizeF(5000, 0);
        QTest::newRow("exactly the maximum") << QSizeF(1024, 1024) << QSizeF(1024, 1024) << QSizeF(1024, 1024);
        QTest::newRow("same aspect as the maximum") << QSizeF(200, 100) << QSizeF(100, 50) << QSizeF(100, 50);
        // The factors are 0.2 across and 0.1 down; the smaller gives 100 by 100, leaving half the
        // allowed width unused.
        QTest::newRow("non-square maximum") << QSizeF(1000, 1000) << QSizeF(200, 100) << QSizeF(100, 100);
    }
    void scaledPageDimension()
    {
        QFETCH(QSizeF, content);
        QFETCH(QSizeF, max);
        QFETCH(QSizeF, expected);
        const QSizeF got = getScaledPageDimension(content, max);
        // qFuzzyCompare is relative and useless against zero, so 1 is added to both sides for the
        // rows with a zero side.
        QVERIFY2(qFuzzyCompare(got.width() + 1, expected.width() + 1) && qFuzzyCompare(got.height() + 1, expected.height() + 1),
                 qPrintable(QStringLiteral("%1x%2").arg(got.width()).arg(got.height())));
    }

    void pdfFirstPageIsPngFittedOnWhite_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSizeF>("max");
        QTest::addColumn<QSize>("expected");
        // 400 / 792 scales 612 to 309.09, which makes 309 whole pixels.
        QTest::newRow("letter into 400") << QSizeF(612, 792) << QSizeF(400, 400) << QSize(309, 400);
        QTest::newRow("square into 400") << QSizeF(800, 800) << QSizeF(400, 400) << QSize(400, 400);
        QTest::newRow("small page not enlarged") << QSizeF(200, 100) << QSizeF(1024, 1024) << QSize(200, 100);
    }
    void pdfFirstPageIsPngFittedOnWhite()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSizeF, max);
        QFETCH(QSize, expected);
        const QString path = m_dir.filePath(QStringLiteral("page-%1.pdf").arg(QTest::currentDataTag()));
        // Two pages are written so that the first has to be picked out of a longer document.
        writePdf(path, page, 2);
        QString mime;
        const QByteArray bytes = createPDFPreviewWithCompression(path, max, 1, &mime);
        QCOMPARE(mime, QStringLiteral("image/png"));
        QByteArray format;
        const QImage image = decoded(bytes, &format);
        QCOMPARE(format, QByteArray("png"));
        QCOMPARE(image.size(), expected);
        // The band drawn at the top, white below it.
        QVERIFY(qGray(image.pixel(image.width() / 2, image.height() / 10)) < 60);
        // For a height of 400 the band ends at row 100: row 40, tested above, lies inside it and
        // row 300 well below.
        QVERIFY(qGray(image.pixel(image.width() / 2, image.height() * 3 / 4)) > 240);
        // qGray ignores alpha, so only this check tells a painted white background from a
        // transparent one.
        QCOMPARE(qAlpha(image.pixel(image.width() / 2, image.height() * 3 / 4)), 255);
    }

    void pdfWithoutThePageOrDamagedGivesNone()
    {
        const QString path = m_dir.filePath(QStringLiteral("one.pdf"));
        writePdf(path, QSizeF(300, 300), 1);
        QString mime;
        // Pages count from 1, so page 2 of a one-page file does not exist and the result is empty.
        QVERIFY(createPDFPreviewWithCompression(path, QSizeF(100, 100), 2, &mime).isEmpty());
        // The same file and size do give page 1, which pins the empty result above on the page
        // number.
        QVERIFY(!createPDFPreviewWithCompression(path, QSizeF(100, 100), 1, &mime).isEmpty());

        const QString damaged = m_dir.filePath(QStringLiteral("damaged.pdf"));
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The signature is that of a PDF but no objects or page tree follow, so opening it has to
        // fail past the first bytes.
        f.write("%PDF-1.4\nthis is not a document\n");
        f.close();
        QVERIFY(createPDFPreviewWithCompression(damaged, QSizeF(100, 100), 1, &mime).isEmpty());
        QVERIFY(createPDFPreviewWithCompression(m_dir.filePath(QStringLiteral("missing.pdf")), QSizeF(100, 100), 1, &mime).isEmpty());
    }

    void pdfPageOfAPointOrLessGivesNone()
    {
        const QString path = m_dir.filePath(QStringLiteral("thin.pdf"));
        // Only the width is unusual: a height of 300 points rendered in the case above.
        writePdf(path, QSizeF(0.5, 300), 1);
        QString mime;
        QVERIFY(createPDFPreviewWithCompression(path, QSizeF(100, 100), 1, &mime).isEmpty());
    }

    void imageIsJpegOnWhite_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSizeF>("max");
        QTest::addColumn<QSize>("expected");
        // The factors are 120 / 300 = 0.4 and 120 / 200 = 0.6; the smaller gives 120 by 80.
        QTest::newRow("reduced") << QSize(300, 200) << QSizeF(120, 120) << QSize(120, 80);
        QTest::newRow("kept") << QSize(50, 40) << QSizeF(1024, 1024) << QSize(50, 40);
    }
    void imageIsJpegOnWhite()
    {
        QFETCH(QSize, source);
        QFETCH(QSizeF, max);
        QFETCH(QSize, expected);
        // Transparent, with an opaque blue left half.
        QImage picture(source, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so it is cleared before the half is painted.
        picture.fill(Qt::transparent);
        // The temporary painter ends with this statement, leaving the picture free to be saved.
        QPainter(&picture).fillRect(QRect(0, 0, source.width() / 2, source.height()), Qt::blue);
        const QString path = m_dir.filePath(QStringLiteral("picture-%1.png").arg(QTest::currentDataTag()));
        // Saved as PNG because the transparency has to reach the renderer; JPEG has no alpha to
        // carry it.
        QVERIFY(picture.save(path));
        QString mime;
        const QByteArray bytes = createImagePreviewWithCompression(path, quint64(QFileInfo(path).size()), max, &mime);
        QCOMPARE(mime, QStringLiteral("image/jpeg"));
        QByteArray format;
        const QImage image = decoded(bytes, &format);
        QCOMPARE(format, QByteArray("jpeg"));
        QCOMPARE(image.size(), expected);
        // Column 90 of 120 is far from the colour edge at 60, where JPEG smears the halves
        // together. The bounds are loose for the same lossy encoding.
        const QRgb right = image.pixel(image.width() * 3 / 4, image.height() / 2);
        QVERIFY2(qRed(right) > 240 && qGreen(right) > 240 && qBlue(right) > 240, "the transparent half is white");
        const QRgb left = image.pixel(image.width() / 4, image.height() / 2);
        QVERIFY(qBlue(left) > 200 && qRed(left) < 60);
    }

    // A phone's photo of some 36 megapixels: decoded whole it is more than the
    // reader allows itself, so only a picture at the size asked for will do.
    void largePhotoIsPreviewedAtTheSizeAsked_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QSize>("expected");
        // 320 / 7200 is the smaller factor, and 5000 * 320 / 7200 = 222.2 gives 222 rows.
        QTest::newRow("jpeg") << QByteArray("jpg") << false << QSize(320, 222);
        QTest::newRow("png") << QByteArray("png") << false << QSize(320, 222);
        // A format whose reader cannot decode at a smaller size.
        QTest::newRow("bmp") << QByteArray("bmp") << false << QSize(320, 222);
        // Stored on its side with the camera's note to turn it: shown upright.
        QTest::newRow("jpeg to be turned") << QByteArray("jpg") << true << QSize(222, 320);
    }
    void largePhotoIsPreviewedAtTheSizeAsked()
    {
        QFETCH(QByteArray, format);
        QFETCH(bool, turned);
        QFETCH(QSize, expected);
        // At four bytes a pixel this takes 144,000,000 bytes, about 137 MiB.
        const QSize source(7200, 5000);
        // Two rows share the jpg extension; the tag keeps their files apart.
        const QString path = m_dir.filePath(QStringLiteral("large-%1.").arg(QTest::currentDataTag()) + QString::fromLatin1(format));
        {
            // Red left half, green right half (top and bottom once turned).
            QImage picture(source, QImage::Format_RGB888);
            picture.fill(Qt::green);
            QPainter painter(&picture);
            painter.fillRect(QRect(0, 0, source.width() / 2, source.height()), Qt::red);
            // A blue square in the middle, to see the picture is not stretched.
            painter.fillRect(QRect(2600, 1500, 2000, 2000), Qt::blue);
            painter.end();
            // No format is named, so the writer takes it from the path's extension.
            QImageWriter writer(path);
            writer.setQuality(90);
            if (turned)
                writer.setTransformation(QImageIOHandler::TransformationRotate90);
            // The picture's 108,000,000 bytes are released at the end of this block, before the
            // preview is made.
            QVERIFY(writer.write(picture));
        }
        QString mime;
        const QByteArray bytes = createImagePreviewWithCompression(path, quint64(QFileInfo(path).size()), QSizeF(320, 320), &mime);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(mime, QStringLiteral("image/jpeg"));
        QByteArray decodedFormat;
        const QImage image = decoded(bytes, &decodedFormat);
        QCOMPARE(image.size(), expected);
        // Turned a quarter clockwise, the red left half is on top.
        const QRgb first = turned ? image.pixel(image.width() / 2, image.height() / 4) : image.pixel(image.width() / 4, image.height() / 2);
        // The samples lie a quarter in from each end, at 80 and 240 of 320. The blue square covers
        // about 116 to 204, so neither sample touches it.
        const QRgb second = turned ? image.pixel(image.width() / 2, image.height() * 3 / 4)
                                   : image.pixel(image.width() * 3 / 4, image.height() / 2);
        QVERIFY(qRed(first) > 200 && qGreen(first) < 60);
        QVERIFY(qGreen(second) > 200 && qRed(second) < 60);
        // Wide bounds, as scaling and JPEG blend the square's edges with the red and green beside
        // them.
        auto blue = [&image](int x, int y) { return qBlue(image.pixel(x, y)) > 150 && qRed(image.pixel(x, y)) < 100; };
        int across = 0;
        int down = 0;
        for (int x = 0; x < image.width(); ++x)
            across += blue(x, image.height() / 2);
        for (int y = 0; y < image.height(); ++y)
            down += blue(image.width() / 2, y);
        // The square should measure 2000 * 320 / 7200, about 89 pixels, both ways. Stretched to
        // 320 by 320 it would be about 128 down against 89 across and fail.
        QVERIFY2(across > 60 && qAbs(across - down) <= 3, qPrintable(QStringLiteral("%1 by %2").arg(across).arg(down)));
    }

    // A picture of a format read only whole, too large to decode here (its
    // header is all the reader looks at): a stand-in at the size asked for.
    void pictureTooLargeToDecodeGetsAStandIn()
    {
        const QString path = m_dir.filePath(QStringLiteral("huge.bmp"));
        {
            const qint32 width = 16000;
            const qint32 height = 12000;
            // BMP rows are padded to a multiple of four bytes. 16000 * 3 = 48000 already is one,
            // so the pixels declared come to 576,000,000 bytes.
            const quint32 rowBytes = (quint32(width) * 3 + 3) & ~3u;
            QByteArray header;
            QDataStream out(&header, QIODevice::WriteOnly);
            // QDataStream writes big-endian by default, while BMP fields are little-endian.
            out.setByteOrder(QDataStream::LittleEndian);
            // Written raw, since streaming a string would put its length in front of the
            // signature.
            out.writeRawData("BM", 2);
            // 54 is the 14-byte file header plus the 40-byte information header, and so the offset
            // where pixels start.
            out << quint32(54 + rowBytes * quint32(height)) << quint32(0) << quint32(54);
            out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(rowBytes * quint32(height))
                << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(header);
            // Just 64 KiB of the declared pixels are written, which keeps the test file small.
            f.write(QByteArray(64 * 1024, '\x7f'));
        }
        QCOMPARE(QImageReader(path).size(), QSize(16000, 12000));
        QString mime;
        const QByteArray bytes = createImagePreviewWithCompression(path, quint64(QFileInfo(path).size()), QSizeF(320, 320), &mime);
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(mime, QStringLiteral("image/jpeg"));
        QByteArray format;
        QCOMPARE(decoded(bytes, &format).size(), QSize(320, 240));
        QCOMPARE(format, QByteArray("jpeg"));
    }

    void unreadableImageGivesNone()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.jpg"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The opening bytes mark a JPEG, so the file is recognised by its signature and fails in
        // the decoding.
        f.write("\xff\xd8\xff garbage");
        f.close();
        QString mime;
        QVERIFY(createImagePreviewWithCompression(path, 12, QSizeF(100, 100), &mime).isEmpty());
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file, not
// in a header.
QTEST_MAIN(tst_AgentPreview)
#include "tst_AgentPreview.moc"
