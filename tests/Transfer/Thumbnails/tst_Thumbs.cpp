// Picture files of uploads: the fitting rule, PNG and JPEG output, a
// movie's first frame and an audio file's artwork (made here with ffmpeg).
#include "Transfer/ThumbsUtilities.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Makes pictures, movies and songs, passes them to ThumbsUtilities and reads the written files
// back to compare size, format and colour. The media files come from the ffmpeg tool, so the slots
// that need it fail where it is not installed. All slots and rows write into one temporary folder
// that lasts as long as the test object; a name used twice is therefore overwritten or must be
// removed first.
class tst_Thumbs : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // True only when the tool was found, ended within 60 seconds and returned 0; a failed start
    // also ends in false, through waitForFinished. The -y lets it replace a file left by an
    // earlier row instead of asking.
    bool ffmpeg(const QStringList& args)
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (tool.isEmpty())
            return false;
        QProcess p;
        p.start(tool, QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")} + args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Draws one frame of a single colour. The path comes back only if ffmpeg succeeded, so callers
    // test for an empty string.
    QString picture(const QString& name, const QString& color, const QSize& size)
    {
        const QString path = m_dir.filePath(name);
        return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("color=c=%1:s=%2x%3:d=1").arg(color).arg(size.width()).arg(size.height()),
                       QStringLiteral("-frames:v"), QStringLiteral("1"), path})
            ? path
            : QString();
    }

private slots:
    // The smaller of the two ratios scales both sides, and a size that fits already is not
    // enlarged.
    void scaling_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSizeF>("expected");
        const QSizeF thumb(320, 280);
        // The width decides: 320 / 1600 = 0.2, and 900 * 0.2 = 180.
        QTest::newRow("wide") << QSizeF(1600, 900) << thumb << QSizeF(320, 180);
        QTest::newRow("tall") << QSizeF(1000, 2000) << thumb << QSizeF(140, 280);
        // The height decides with 280 / 1000 = 0.28; 333 * 0.28 = 93.24 loses its fraction.
        QTest::newRow("cut towards zero") << QSizeF(333, 1000) << thumb << QSizeF(93, 280);
        QTest::newRow("equal ratios") << QSizeF(640, 560) << thumb << QSizeF(320, 280);
        QTest::newRow("fits already") << QSizeF(300, 200) << thumb << QSizeF(300, 200);
        // A side of zero has no usable ratio, so the size comes back as it is, even with 900 above
        // the box's 280.
        QTest::newRow("zero side") << QSizeF(0, 900) << thumb << QSizeF(0, 900);
        QTest::newRow("movie frame") << QSizeF(1920, 1080) << QSizeF(1024, 1024) << QSizeF(1024, 576);
    }
    void scaling()
    {
        QFETCH(QSizeF, size);
        QFETCH(QSizeF, box);
        QFETCH(QSizeF, expected);
        QCOMPARE(ThumbsUtilities::getScaledPageDimension(size, box), expected);
    }

    void fullSizePngKeepsEveryPixel()
    {
        QImage image(1600, 900, QImage::Format_ARGB32);
        image.fill(QColor(10, 200, 30, 255));
        // The very last pixel gets a colour of its own: scaling or cropping by even one row or
        // column would lose or blur it.
        image.setPixelColor(1599, 899, Qt::red);
        const QString path = m_dir.filePath(QStringLiteral("clip.png"));
        QSizeF size;
        ThumbsUtilities::createImageFile(image, path, &size);
        QCOMPARE(size, QSizeF(1600, 900));
        QImage back;
        QVERIFY(back.load(path, "PNG"));
        QCOMPARE(back.size(), QSize(1600, 900));
        QCOMPARE(back.pixelColor(1599, 899), QColor(Qt::red));
    }

    void thumbnailIsJpegOverWhite_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("png with transparency") << "png";
        QTest::newRow("jpeg") << "jpg";
    }
    // The upper half of the source is transparent and the lower half blue, so one thumbnail shows
    // both what becomes of transparency and that colours survive.
    void thumbnailIsJpegOverWhite()
    {
        QFETCH(QString, fixture);
        // A fixture file of each kind, read back as the upload would see it.
        QImage source(1000, 2000, QImage::Format_ARGB32);
        source.fill(Qt::transparent);
        for (int y = 1000; y < 2000; ++y)
            for (int x = 0; x < 1000; ++x)
                source.setPixelColor(x, y, QColor(0, 0, 200));
        const QString fixturePath = m_dir.filePath(QStringLiteral("fixture.") + fixture);
        QVERIFY(source.save(fixturePath));
        // The picture is read back from disk, so the jpg row starts from an image that has already
        // lost its transparency.
        const QImage loaded(fixturePath);
        QVERIFY(!loaded.isNull());

        const QString path = m_dir.filePath(QStringLiteral("thumb-%1.jpg").arg(fixture));
        QSizeF size;
        ThumbsUtilities::createScaledImageFile(loaded, path, QSizeF(320, 280), &size, 0.5);
        // 280 / 2000 = 0.14 scales 1000 to 140.
        QCOMPARE(size, QSizeF(140, 280));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // These bytes open a JPEG file; the check looks at the content because the suffix proves
        // nothing.
        QCOMPARE(file.read(3), QByteArray("\xFF\xD8\xFF"));
        QImage thumb(path);
        QCOMPARE(thumb.size(), QSize(140, 280));
        // Row 260 of 280 lies well inside the blue half, away from the edge at 140. The limits are
        // loose because JPEG changes colours slightly.
        const QColor bottom = thumb.pixelColor(70, 260);
        QVERIFY(bottom.blue() > 150 && bottom.red() < 60);
        // Only the png fixture can still be transparent here; JPEG has no alpha channel.
        if (fixture == QLatin1String("png")) {
            // Transparent parts come out white.
            const QColor top = thumb.pixelColor(70, 20);
            QVERIFY2(top.red() > 240 && top.green() > 240 && top.blue() > 240, qPrintable(top.name()));
        }
    }

    void movieFirstFrame()
    {
        // This local name hides the helper of the same name, so the tool is run directly in this
        // slot.
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        QVERIFY(!ffmpeg.isEmpty());
        const QString movie = m_dir.filePath(QStringLiteral("clip.mov"));
        QProcess p;
        p.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=c=red:s=1920x1080:d=1:r=4"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), movie});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QString frame = m_dir.filePath(QStringLiteral("clip.png"));
        const QString thumb = m_dir.filePath(QStringLiteral("clip.jpg"));
        QSizeF size;
        ThumbsUtilities::createImageForVedio(movie, frame, thumb, &size);
        // The reported size is that of the frame, fitted into 1024 x 1024: 1080 * 1024 / 1920 =
        // 576. The thumbnail is smaller and is checked below.
        QCOMPARE(size, QSizeF(1024, 576));
        // The frame file holds JPEG data whatever its name says.
        QImage f(frame, "JPEG");
        QCOMPARE(f.size(), QSize(1024, 576));
        const QColor c = f.pixelColor(500, 300);
        // Video and JPEG coding both shift the colour a little, so a range is tested and not pure
        // red.
        QVERIFY2(c.red() > 200 && c.green() < 60, qPrintable(c.name()));
        // 576 * 320 / 1024 = 180.
        QCOMPARE(QImage(thumb).size(), QSize(320, 180));
    }

    void audioArtwork_data()
    {
        QTest::addColumn<QStringList>("colors");  // one picture each, in order
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("thumbnail");
        QTest::newRow("mp3, one picture") << QStringList{QStringLiteral("blue")} << QStringLiteral("mp3") << QSize(600, 400)
                                          << QSize(320, 213);
        // The first picture is 600 x 400 and blue, the last 200 x 100 and green, so size and
        // colour both tell which one was taken. The last fits the thumbnail box and keeps its
        // size.
        QTest::newRow("mp3, the last of two") << QStringList{QStringLiteral("blue"), QStringLiteral("green")}
                                              << QStringLiteral("mp3") << QSize(200, 100) << QSize(200, 100);
        QTest::newRow("flac") << QStringList{QStringLiteral("red")} << QStringLiteral("flac") << QSize(600, 400)
                              << QSize(320, 213);
    }

    void audioArtwork()
    {
        QFETCH(QStringList, colors);
        QFETCH(QString, suffix);
        QFETCH(QSize, size);
        QFETCH(QSize, thumbnail);
        QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=1")};
        // Kept apart from the inputs because ffmpeg reads options by position: the maps belong to
        // the output and must follow the last -i. Input 0 is the tone.
        QStringList maps{QStringLiteral("-map"), QStringLiteral("0")};
        for (int i = 0; i < colors.size(); ++i) {
            // Only the last picture has the size of the row; those before it get another, which
            // would show if one of them were used.
            const QSize each = i + 1 == colors.size() ? size : QSize(600, 400);
            const QString cover = picture(QStringLiteral("cover%1.png").arg(i), colors.at(i), each);
            QVERIFY(!cover.isEmpty());
            args << QStringLiteral("-i") << cover;
            // The tone is input 0, so picture i is input i + 1.
            maps << QStringLiteral("-map") << QString::number(i + 1);
        }
        const QString audio = m_dir.filePath(QStringLiteral("song.") + suffix);
        args += maps;
        // The attached_pic mark makes the pictures cover art instead of a video track.
        args << QStringLiteral("-c:v") << QStringLiteral("png") << QStringLiteral("-disposition:v")
             << QStringLiteral("attached_pic") << QStringLiteral("-metadata") << QStringLiteral("title=Song") << audio;
        QVERIFY(ffmpeg(args));

        const QString image = m_dir.filePath(QStringLiteral("song-art.png"));
        const QString thumb = m_dir.filePath(QStringLiteral("song-art.jpg"));
        // The rows share these output names; a picture left by the row before could otherwise pass
        // for this one's result.
        QFile::remove(image);
        QFile::remove(thumb);
        QSizeF got;
        ThumbsUtilities::createImageForAudio(audio, image, thumb, &got);
        QCOMPARE(got, QSizeF(size));
        const QImage full(image, "PNG");
        QCOMPARE(full.size(), size);
        // The same word named the colour for ffmpeg, so a row may only use names that mean the
        // same to both.
        const QColor expected(colors.last());
        const QColor seen = full.pixelColor(full.width() / 2, full.height() / 2);
        QVERIFY2(std::abs(seen.red() - expected.red()) < 40 && std::abs(seen.green() - expected.green()) < 40
                     && std::abs(seen.blue() - expected.blue()) < 40,
                 qPrintable(seen.name()));
        const QImage small(thumb, "JPEG");
        QCOMPARE(small.size(), thumbnail);
    }

    void audioWithoutArtworkGivesNothing_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::newRow("no picture") << true;
        QTest::newRow("not audio at all") << false;
    }

    // Both a song without a picture and a file that is no song must leave no trace: no files, and
    // the caller's size as it was.
    void audioWithoutArtworkGivesNothing()
    {
        QFETCH(bool, audio);
        const QString path = m_dir.filePath(QStringLiteral("bare.mp3"));
        if (audio) {
            QVERIFY(ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=d=1"), path}));
        } else {
            // The file closes at the end of this block, so its text is on disk before the call
            // below reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("nothing to hear");
        }
        // A value no picture here would give, so that any write to it shows.
        QSizeF size(7, 7);
        const QString image = m_dir.filePath(QStringLiteral("bare.png"));
        const QString thumb = m_dir.filePath(QStringLiteral("bare.jpg"));
        ThumbsUtilities::createImageForAudio(path, image, thumb, &size);
        QCOMPARE(size, QSizeF(7, 7));
        QVERIFY(!QFileInfo::exists(image));
        QVERIFY(!QFileInfo::exists(thumb));
    }

    void unreadableMovieGivesNothing()
    {
        const QString movie = m_dir.filePath(QStringLiteral("broken.mov"));
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a movie at all");
        // Needed because the object lives on to the end of the slot; the text might otherwise
        // still sit in its buffer.
        file.close();
        QSizeF size(5, 5);
        const QString frame = m_dir.filePath(QStringLiteral("broken.png"));
        ThumbsUtilities::createImageForVedio(movie, frame, m_dir.filePath(QStringLiteral("broken.jpg")), &size);
        // Unlike the audio case, a movie that cannot be read sets the size to zero instead of
        // leaving it alone.
        QCOMPARE(size, QSizeF(0, 0));
        QVERIFY(!QFileInfo::exists(frame));
    }
};

// QImage can read, scale and write without a GUI application, so the tests also run without a
// display.
QTEST_GUILESS_MAIN(tst_Thumbs)
#include "tst_Thumbs.moc"
