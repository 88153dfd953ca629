// A folder with a file past 4 GiB zips into an archive unzip gives back byte
// for byte. Minutes of one path the smaller cases of tst_FolderZipper already
// run: a test of its own, so that it runs beside them, and only unsanitized.
#include "Transfer/FolderZipper/ZipperTestFiles.h"
#include "Transfer/PZFolderZipper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace ZipperTestFiles;

class tst_FolderZipperLarge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
    }

    // Past 4 GiB the entry needs the 64-bit sizes; a sparse file keeps the disk free.
    void fileLargerThanFourGigabytes()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Big"));
        QDir().mkpath(source);
        const QString path = QDir(source).filePath(QStringLiteral("disk.img"));
        const qint64 size = 4 * 1024 * kMiB + 3 * kMiB;
        const QByteArray head = textBytes(kMiB, 3);
        const QByteArray tail = randomBytes(kMiB, 4);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(head), head.size());
            QVERIFY(f.seek(size - tail.size()));
            QCOMPARE(f.write(tail), tail.size());
        }
        QCOMPARE(QFileInfo(path).size(), size);
        const QString archive = dir.filePath(QStringLiteral("Big.zip"));
        QVERIFY(PZFolderZipper::zipFolder(source, archive));

        // The file is known byte for byte (text, a hole that reads as zeros,
        // random bytes), so each piece of the stream is compared with what
        // stands at its place: the first offset that differs, or -1. unzip
        // checks the CRC as it extracts (a bad one ends it with status 2), so
        // this one pass over the 4 GiB also does what "unzip -t" would.
        const QByteArray zeros(4 * kMiB, '\0');
        const auto differsAt = [&](const char* data, qint64 n, qint64 at) -> qint64 {
            while (n > 0) {
                if (at >= size)
                    return at;
                const char* want = zeros.constData();
                qint64 length = std::min({n, size - tail.size() - at, zeros.size()});
                if (at < head.size()) {
                    want = head.constData() + at;
                    length = std::min(n, head.size() - at);
                } else if (at >= size - tail.size()) {
                    want = tail.constData() + (at - (size - tail.size()));
                    length = std::min(n, size - at);
                }
                if (std::memcmp(data, want, size_t(length)) != 0)
                    return at;
                data += length;
                at += length;
                n -= length;
            }
            return -1;
        };
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("disk.img")});
        QVERIFY(unzip.waitForStarted());
        qint64 total = 0;
        qint64 firstDifference = -1;
        // One buffer for the whole stream: a read gives what the pipe holds,
        // far less than 4 MiB, and a fresh 4 MiB buffer for each read made
        // the instrumented run take minutes.
        QByteArray piece(4 * kMiB, Qt::Uninitialized);
        while (unzip.state() != QProcess::NotRunning || unzip.bytesAvailable() > 0) {
            if (unzip.bytesAvailable() == 0)
                unzip.waitForReadyRead(1000);
            const qint64 n = unzip.read(piece.data(), piece.size());
            if (n < 0)
                break;
            if (firstDifference < 0)
                firstDifference = differsAt(piece.constData(), n, total);
            total += n;
        }
        QCOMPARE(unzip.exitCode(), 0);
        QCOMPARE(total, size);
        QCOMPARE(firstDifference, qint64(-1));
    }
};

QTEST_GUILESS_MAIN(tst_FolderZipperLarge)
#include "tst_FolderZipperLarge.moc"
