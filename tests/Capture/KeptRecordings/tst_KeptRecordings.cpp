// A recording kept for the user goes to the videos folder under its dated
// name; when that name is taken (two kept in the same second, or a file the
// user left there) it is numbered, never lost, and the file there stays. On
// another file system the movie is copied: it leaves where it was only once
// the copy is whole, and a disk that fills up mid-way leaves it there.
#include "Capture/Recording/PZKeptRecordings.h"
#include "Support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class tst_KeptRecordings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The desktop's videos folder, as the user's folder settings name it.
        QVERIFY(QDir().mkpath(m_dir.filePath("config")));
        writeFile(m_dir.filePath("config/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"" + QFile::encodeName(videos()) + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        QCOMPARE(PZKeptRecordings::videosFolder(), videos());
    }

    void aTakenDatedNameIsNumbered_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("kept");
        QTest::newRow("free") << QStringList{} << "recording 2024-05-06 07.08.09.mov";
        QTest::newRow("taken") << QStringList{"recording 2024-05-06 07.08.09.mov"} << "recording 2024-05-06 07.08.09 (1).mov";
        QTest::newRow("taken twice")
            << QStringList{"recording 2024-05-06 07.08.09.mov", "recording 2024-05-06 07.08.09 (1).mov"}
            << "recording 2024-05-06 07.08.09 (2).mov";
    }
    void aTakenDatedNameIsNumbered()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, kept);
        QDir(videos()).removeRecursively();
        QVERIFY(QDir().mkpath(videos()));
        for (const QString& name : taken)
            writeFile(QDir(videos()).filePath(name), "the user's " + name.toUtf8());
        QTemporaryDir recorder;
        const QString movie = recorder.filePath("6F9619FF-8B86-D011-B42D-00C04FC964FF.mov");
        writeFile(movie, "the recording");

        const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
        const QString target = PZKeptRecordings::keep(movie, when);
        QCOMPARE(target, QDir(videos()).filePath(kept));
        QCOMPARE(readFile(target), QByteArray("the recording"));
        QVERIFY(!QFile::exists(movie));
        for (const QString& name : taken)
            QCOMPARE(readFile(QDir(videos()).filePath(name)), "the user's " + name.toUtf8());
    }

    void onAnotherFileSystemTheMovieGoesOnlyOnceItIsCopied_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("room for it") << qint64(-1);
        QTest::newRow("the disk fills up mid-way") << qint64(256 * 1024);
        QTest::newRow("no room at all") << qint64(0);
    }
    void onAnotherFileSystemTheMovieGoesOnlyOnceItIsCopied()
    {
        QFETCH(qint64, room);
        // A folder of this test's own on the memory file system, as a drive of its own.
        QTemporaryDir drive(QStringLiteral("/dev/shm/kept-recordings-XXXXXX"));
        if (!drive.isValid())
            QSKIP("no /dev/shm");
        QTemporaryDir recorder;
        struct stat here {
        }, there{};
        QVERIFY(::stat(QFile::encodeName(recorder.path()).constData(), &here) == 0);
        QVERIFY(::stat(QFile::encodeName(drive.path()).constData(), &there) == 0);
        if (here.st_dev == there.st_dev)
            QSKIP("/dev/shm is on the temporary folder's file system");
        const QString videosThere = drive.filePath(QStringLiteral("Videos"));
        QVERIFY(QDir().mkpath(videosThere));
        writeFile(m_dir.filePath("config/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"" + QFile::encodeName(videosThere) + "\"\n");
        const auto back = qScopeGuard([this] {
            writeFile(m_dir.filePath("config/user-dirs.dirs"), "XDG_VIDEOS_DIR=\"" + QFile::encodeName(videos()) + "\"\n");
        });
        QCOMPARE(PZKeptRecordings::videosFolder(), videosThere);

        const QString movie = recorder.filePath("6F9619FF-8B86-D011-B42D-00C04FC964FF.mov");
        QByteArray bytes(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        writeFile(movie, bytes);

        QString target;
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (room >= 0) {
                limit = std::make_unique<FileSizeLimit>(rlim_t(room));
                QVERIFY(limit->isSet());
            }
            target = PZKeptRecordings::keep(movie, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        }
        if (room < 0) {
            QCOMPARE(target, QDir(videosThere).filePath("recording 2024-05-06 07.08.09.mov"));
            QCOMPARE(readFile(target), bytes);
            QVERIFY(!QFile::exists(movie));
            QCOMPARE(QDir(videosThere).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(target).fileName()});
            return;
        }
        // Not kept: the movie stays whole where it was, and nothing of a copy is left.
        QCOMPARE(target, QString());
        QCOMPARE(readFile(movie), bytes);
        QCOMPARE(QDir(videosThere).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

private:
    QString videos() const { return m_dir.filePath("Videos here"); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_KeptRecordings)
#include "tst_KeptRecordings.moc"
