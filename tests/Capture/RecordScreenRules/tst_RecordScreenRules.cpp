// The recorder's decisions without a window: the countdown's side, the
// elapsed time as the toolbar shows it, and the movie's fresh name.
#include "Capture/Record/PZRecordScreenRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Calls the three static rules directly and compares their results with fixed values, so it runs
// without a GUI application. Two of them turn numbers into a size or a text; the third,
// claimMovieName, depends on what is on disk, so its tests each work in a temporary folder that is
// removed with them. A name comes back as a full path, a refusal as an empty string.
class tst_RecordScreenRules : public QObject {
    Q_OBJECT

private slots:
    void countdownSide_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<int>("side");
        QTest::newRow("the first selection") << QSizeF(800, 450) << 200;
        // The boundary: from 200 up the side is 200, and below that it is half the smaller side,
        // so 200 gives 200 while 199 gives 99.
        QTest::newRow("smaller side just 200") << QSizeF(400, 200) << 200;
        QTest::newRow("wide and low") << QSizeF(300, 150) << 75;
        QTest::newRow("tall and narrow") << QSizeF(199, 500) << 99;
        // The smaller side is 101.8 and its half 50.9; the fraction is dropped, not rounded up to
        // 51.
        QTest::newRow("odd half is cut") << QSizeF(101.8, 400) << 50;
        QTest::newRow("nothing") << QSizeF(0, 0) << 0;
    }
    void countdownSide()
    {
        QFETCH(QSizeF, content);
        QTEST(PZRecordScreenRules::countdownSide(content), "side");
    }

    void durationText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << qint64(0) << "00:00s";
        QTest::newRow("one second") << qint64(1) << "00:01s";
        QTest::newRow("75 s") << qint64(75) << "01:15s";
        QTest::newRow("last of the hour") << qint64(3599) << "59:59s";
        QTest::newRow("an hour") << qint64(3600) << "1:00:00s";
        // 3,725 is 1 hour, 2 minutes and 5 seconds; the hour is not padded, while minutes and
        // seconds keep two digits.
        QTest::newRow("3,725 s") << qint64(3725) << "1:02:05s";
        QTest::newRow("ten hours") << qint64(36061) << "10:01:01s";
        QTest::newRow("negative") << qint64(-1) << "";
    }
    void durationText()
    {
        QFETCH(qint64, seconds);
        QTEST(PZRecordScreenRules::durationText(seconds), "text");
    }

    void aClaimedNameIsFreeAndLeavesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString name = PZRecordScreenRules::claimMovieName(dir.path(), QStringLiteral("1234-abcd"));
        QCOMPARE(name, dir.filePath(QStringLiteral("1234-abcd.mov")));
        // Hidden files are listed too, so a placeholder left by the claim would show even if its
        // name began with a dot.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }

    void aNameThatCannotBeClaimed_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("guid");
        QTest::addColumn<bool>("folderMissing");
        // A file with the bare GUID as its name, without .mov, is enough to refuse the claim.
        QTest::newRow("the GUID is taken") << "taken"
                                           << "taken" << false;
        QTest::newRow("the movie is there") << "taken.mov"
                                            << "taken" << false;
        QTest::newRow("no folder") << ""
                                   << "fresh" << true;
        QTest::newRow("no GUID") << ""
                                 << "" << false;
        // With its ../ this would name a movie outside the folder.
        QTest::newRow("a GUID with a path") << ""
                                            << "../fresh" << false;
    }
    void aNameThatCannotBeClaimed()
    {
        QFETCH(QString, existing);
        QFETCH(QString, guid);
        QFETCH(bool, folderMissing);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        if (!existing.isEmpty()) {
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        const QString folder = folderMissing ? dir.filePath(QStringLiteral("gone")) : dir.path();
        QCOMPARE(PZRecordScreenRules::claimMovieName(folder, guid), QString());
        if (!existing.isEmpty()) {
            // A refused claim must not empty, replace or remove the file that stood in its way.
            QFile file(dir.filePath(existing));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("kept"));
        }
    }
};

QTEST_GUILESS_MAIN(tst_RecordScreenRules)
#include "tst_RecordScreenRules.moc"
