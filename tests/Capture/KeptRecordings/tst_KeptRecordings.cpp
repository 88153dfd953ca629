// A recording kept for the user goes to the videos folder under its dated
// name; when that name is taken (two kept in the same second, or a file the
// user left there) it is numbered, never lost, and the file there stays.
#include "Capture/Recording/PZKeptRecordings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

private:
    QString videos() const { return m_dir.filePath("Videos here"); }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(tst_KeptRecordings)
#include "tst_KeptRecordings.moc"
