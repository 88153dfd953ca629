// The rules under the upload windows: the size check and its message, the
// slide off the top, the comment's height, the movie length read from the
// file and the wait for an upload limit that is not known yet.
#include "Support/MadeMovie.h"
#include "Transfer/PZCommentHeight.h"
#include "Transfer/PZMovieDuration.h"
#include "Transfer/PZSaveToLocal.h"
#include "Transfer/PZUploadLimitWaiter.h"
#include "Transfer/PZUploadLocalWindowController.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "Transfer/PZUploadSizeCheck.h"
#include "Transfer/PZWindowSlide.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {
bool writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(QByteArray(size, 'x')) == size;
}
}  // namespace

// QtTest runs each slot ending in _data before the test of the same name and then calls the test
// once per row. The rows hold the expected values as literals, so a changed rule shows up as one
// named row that fails. No service or session is started here; the tests call the helpers directly
// with files, rectangles or lambdas.
class tst_UploadWindowRules : public QObject {
    Q_OBJECT

private:
    // Shared by the folder and movie tests and removed with the test object. File names must stay
    // distinct between tests, and "missing" and "none.mov" must never be created, because the
    // tests use them as paths that do not exist.
    QTemporaryDir m_dir;

private slots:
    // One file is shown by its bare name, several with a count in front. At most three names are
    // listed: five files give "5 files: 1, 2, 3, " and then an ellipsis, while the count still
    // says five.
    void chosenFilesText_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("one") << QStringList{"/home/u/Report 2026.pdf"} << "Report 2026.pdf";
        QTest::newRow("two") << QStringList{"/a/x.txt", "/b/y.png"} << "2 files: x.txt, y.png";
        QTest::newRow("more than shown") << QStringList{"/a/1", "/a/2", "/a/3", "/a/4", "/a/5"}
                                         << QStringLiteral("5 files: 1, 2, 3, \u2026");
    }
    void chosenFilesText()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, text);
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        QCOMPARE(PZUploadLocalWindowController::chosenFilesText(urls), text);
    }

    // Three different error codes share one reason, so the user reads the same words whichever
    // limit stopped the write. Any other code is expected to give the system's own text, which the
    // EIO row takes from strerror at run time instead of spelling it out.
    void writeFailureNamesAFullDisk_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no space") << int(ENOSPC) << "The disk is full";
        QTest::newRow("over the quota") << int(EDQUOT) << "The disk is full";
        QTest::newRow("past the file size limit") << int(EFBIG) << "The disk is full";
        QTest::newRow("input/output") << int(EIO) << QString::fromLocal8Bit(std::strerror(EIO));
    }
    void writeFailureNamesAFullDisk()
    {
        QFETCH(int, cause);
        QFETCH(QString, reason);
        QCOMPARE(PZSaveToLocal::writeFailureReason(cause), reason);
    }

    // The limit is in bytes and the message in whole mebibytes, rounded down: 100000000 / 1048576
    // is 95.37, shown as 95, and 1048575 shows 0. The last row is 8192 * 2^20 = 2^33 bytes, which
    // a 32-bit value could not hold.
    void limitMessage_data()
    {
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<QString>("message");
        const QString base = QStringLiteral("You have exceeded the limit on file size, maxsize is %1 mb");
        QTest::newRow("hundred million") << quint64(100000000) << base.arg(95);
        QTest::newRow("one mebibyte") << quint64(1048576) << base.arg(1);
        QTest::newRow("just under one") << quint64(1048575) << base.arg(0);
        QTest::newRow("above 32 bits") << (quint64(8192) << 20) << base.arg(8192);
    }
    void limitMessage()
    {
        QFETCH(quint64, limit);
        QFETCH(QString, message);
        QCOMPARE(PZUploadSizeCheck::limitMessage(limit), message);
    }

    // The result is the index of the first file over the limit, or -1 when all fit. A size equal
    // to the limit passes. In "second of three" both 500 and 900 exceed 100, and the answer is 1,
    // the earlier one, not the largest.
    void firstOversized_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<quint64>("limit");
        QTest::addColumn<qsizetype>("first");
        QTest::newRow("all fit") << QList<qint64>{10, 20, 30} << quint64(30) << qsizetype(-1);
        QTest::newRow("exactly at the limit passes") << QList<qint64>{100} << quint64(100) << qsizetype(-1);
        QTest::newRow("one byte above") << QList<qint64>{101} << quint64(100) << qsizetype(0);
        QTest::newRow("second of three") << QList<qint64>{10, 500, 900} << quint64(100) << qsizetype(1);
        QTest::newRow("empty files") << QList<qint64>{0, 0} << quint64(1) << qsizetype(-1);
    }
    void firstOversized()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(quint64, limit);
        QFETCH(qsizetype, first);
        QTemporaryDir dir;
        QList<QUrl> urls;
        // The check takes URLs and reads sizes from the disk, so each row's sizes become real
        // files. They are appended in row order, which makes the returned index comparable with
        // the row.
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(i));
            QVERIFY(writeFile(path, sizes.at(i)));
            urls.append(QUrl::fromLocalFile(path));
        }
        QCOMPARE(PZUploadSizeCheck::firstOversized(urls, limit), first);
    }

    // The two files hold 600 + 500 = 1100 bytes. What the folder entries add depends on the file
    // system, so the total is measured and then used as its own limit: total - 1 refuses the
    // folder, total lets it pass.
    void folderCountsWithItsContents()
    {
        const QString folder = m_dir.filePath(QStringLiteral("Package.app"));
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("a.bin")), 600));
        QVERIFY(writeFile(QDir(folder).filePath(QStringLiteral("Contents/b.bin")), 500));
        // Everything below counts, the files and the folder entries.
        const quint64 total = PZUploadSizeCheck::sizeOfPath(folder);
        QVERIFY(total >= 1100);
        const QList<QUrl> urls{QUrl::fromLocalFile(folder)};
        QCOMPARE(PZUploadSizeCheck::firstOversized(urls, total - 1), qsizetype(0));
        QCOMPARE(PZUploadSizeCheck::firstOversized(urls, total), qsizetype(-1));
        QCOMPARE(PZUploadSizeCheck::firstOversized(urls, 1099), qsizetype(0));
        // A path that cannot be read counts as empty.
        QCOMPARE(PZUploadSizeCheck::sizeOfPath(m_dir.filePath(QStringLiteral("missing"))), quint64(0));
    }

    // The target keeps the window's x and size and sets y to the screen's top minus the window's
    // height: 0 - 470 = -470, and 100 - 200 = -100. A window already far above the screen gets the
    // same resting place, so -900 becomes -40.
    void slideTarget_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("target");
        QTest::newRow("centred") << QRect(660, 300, 600, 470) << QRect(0, 0, 1920, 1080) << QRect(660, -470, 600, 470);
        QTest::newRow("screen not at the origin") << QRect(100, 250, 300, 200) << QRect(0, 100, 800, 600)
                                                  << QRect(100, -100, 300, 200);
        QTest::newRow("already above") << QRect(0, -900, 50, 40) << QRect(0, 0, 800, 600) << QRect(0, -40, 50, 40);
    }
    void slideTarget()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, screen);
        QFETCH(QRect, target);
        const QRect got = PZWindowSlide::targetFrame(frame, screen);
        QCOMPARE(got, target);
        // The bottom edge meets the top of the screen: nothing of the window stays on it.
        QVERIFY(!got.intersects(screen));
        // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the + 1.
        // In the first row it is -470 + 470 - 1 = -1, and adding 1 gives the screen's top, 0.
        QCOMPARE(got.bottom() + 1, screen.top());
    }

    // The time grows with the distance: 150 pixels take 200 ms and 750 pixels (300 to -450) take
    // 1000 ms, which is 4 ms for 3 pixels. No distance gives 0 ms.
    void animationTime_data()
    {
        QTest::addColumn<QRect>("from");
        QTest::addColumn<QRect>("to");
        QTest::addColumn<int>("ms");
        QTest::newRow("no move") << QRect(0, 0, 10, 10) << QRect(0, 0, 10, 10) << 0;
        QTest::newRow("150 up") << QRect(0, 300, 10, 10) << QRect(0, 150, 10, 10) << 200;
        QTest::newRow("750 up") << QRect(0, 300, 10, 10) << QRect(0, -450, 10, 10) << 1000;
    }
    void animationTime()
    {
        QFETCH(QRect, from);
        QFETCH(QRect, to);
        QFETCH(int, ms);
        QCOMPARE(PZWindowSlide::animationResizeTimeMs(from, to), ms);
    }

    // The height has two steps, so five lines get the same height as two. The "wrapped" row has no
    // line break at all: 80 times "word " is 400 characters, which must count as more than one
    // line at the width of 500 the test passes.
    void commentHeight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QTest::newRow("empty") << QString() << PZCommentHeight::kOneLine;
        QTest::newRow("one line") << QStringLiteral("Looks good") << PZCommentHeight::kOneLine;
        QTest::newRow("two lines") << QStringLiteral("first\nsecond") << PZCommentHeight::kTwoLines;
        QTest::newRow("five lines") << QStringLiteral("1\n2\n3\n4\n5") << PZCommentHeight::kTwoLines;
        QTest::newRow("wrapped") << QStringLiteral("word ").repeated(80) << PZCommentHeight::kTwoLines;
    }
    void commentHeight()
    {
        QFETCH(QString, text);
        QFETCH(int, height);
        QFont font;
        // A fixed pixel size keeps the wrapping independent of the desktop's default font size.
        font.setPixelSize(13);
        QCOMPARE(PZCommentHeight::heightForText(text, font, 500), height);
    }

    // Whole seconds are cut off, not rounded: 12.9 must give 12, not 13.
    void movieLengthFromTheFile_data()
    {
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<quint64>("whole");
        QTest::newRow("12.9 s") << QStringLiteral("12.9") << quint64(12);
        QTest::newRow("2 s") << QStringLiteral("2") << quint64(2);
    }
    void movieLengthFromTheFile()
    {
        QFETCH(QString, seconds);
        QFETCH(quint64, whole);
        const QString path = m_dir.filePath(QStringLiteral("movie-%1.mov").arg(seconds));
        QVERIFY(makeMovie(path, seconds));
        const std::optional<double> read = PZMovieDuration::secondsOfFile(path);
        QVERIFY(read);
        // The length stored in the file may differ a little from the one asked for, so the
        // fraction is compared with a tolerance. The exact check is on the whole seconds.
        QVERIFY(qAbs(*read - seconds.toDouble()) < 0.15);
        QCOMPARE(PZMovieDuration::wholeSecondsOfFile(path), whole);
    }

    // A file cut to a third, a missing file and an empty path are all told apart from a short
    // movie by the empty optional or the 0 that stands for "no length".
    void unreadableMovieHasNoLength()
    {
        const QString full = m_dir.filePath(QStringLiteral("whole.mov"));
        QVERIFY(makeMovie(full, QStringLiteral("3")));
        QFile in(full);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        const QString cut = m_dir.filePath(QStringLiteral("cut.mov"));
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 3));
        out.close();
        QVERIFY(!PZMovieDuration::secondsOfFile(cut));
        QCOMPARE(PZMovieDuration::wholeSecondsOfFile(cut), quint64(0));
        QCOMPARE(PZMovieDuration::wholeSecondsOfFile(m_dir.filePath(QStringLiteral("none.mov"))), quint64(0));
        QCOMPARE(PZMovieDuration::wholeSecondsOfFile(QString()), quint64(0));
    }

    // The value is compared right after whenKnown() with no event loop in between, so a known
    // limit must reach the callback inside the call itself.
    void knownLimitGoesOnAtOnce()
    {
        PZUploadLimitWaiter waiter([] { return quint64(5000); });
        quint64 got = 0;
        waiter.whenKnown([&](quint64 limit) { got = limit; });
        QCOMPARE(got, quint64(5000));
        QVERIFY(!waiter.isWaiting());
    }

    // A source that returns 0 means "not known yet". The lambda reads the local by reference, so
    // assigning 777 plays the limit's arrival. The callback runs once: after three more poll
    // intervals with 888 the list still holds the single 777.
    void unknownLimitIsWaitedFor()
    {
        quint64 source = 0;
        PZUploadLimitWaiter waiter([&] { return source; });
        QList<quint64> got;
        waiter.whenKnown([&](quint64 limit) { got.append(limit); });
        QVERIFY(waiter.isWaiting());
        QTest::qWait(3 * PZUploadLimitWaiter::kPollMs);
        QVERIFY(got.isEmpty());
        source = 777;
        QTRY_COMPARE(got, QList<quint64>{777});
        QVERIFY(!waiter.isWaiting());
        source = 888;
        QTest::qWait(3 * PZUploadLimitWaiter::kPollMs);
        QCOMPARE(got, QList<quint64>{777});
    }

    // The source turns to 10 only after cancel(), so a poll still running would find a known limit
    // and set the flag.
    void cancelledWaitNeverRuns()
    {
        quint64 source = 0;
        PZUploadLimitWaiter waiter([&] { return source; });
        bool ran = false;
        waiter.whenKnown([&](quint64) { ran = true; });
        waiter.cancel();
        source = 10;
        QTest::qWait(3 * PZUploadLimitWaiter::kPollMs);
        QVERIFY(!ran);
    }
};

QTEST_MAIN(tst_UploadWindowRules)
#include "tst_UploadWindowRules.moc"
