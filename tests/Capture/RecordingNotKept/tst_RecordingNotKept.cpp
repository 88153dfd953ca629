// The program as a process, started over a movie an earlier run left in its
// private folder while the videos folder cannot take it (a plain file in its
// place, a drive that is not there, a folder the user may not write). The
// movie may be the user's only copy: it stays where it is and the user is
// told where; the first start that can move it moves it.
#include "Support/MadeMovie.h"
#include "MovieProbe.h"
#include "Support/RoadFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kPassword = QStringLiteral("demo-pass-not-kept");
const QString kMovieName = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000BEEF.mov");
constexpr int kWait = 60000;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}
}  // namespace

class tst_RecordingNotKept : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startDesktop());
        QVERIFY(startService(kPassword));
        QVERIFY2(makeMovie(m_dir.filePath(QStringLiteral("left.mov")), QStringLiteral("2")), "ffmpeg made no movie");
    }
    void cleanup() { stopProgram(); }

    void aMovieThatCannotBeMovedStaysAndIsTold_data();
    void aMovieThatCannotBeMovedStaysAndIsTold();

private:
    // The notice on the screen that holds `text`; empty when none came.
    AccessibleNode noticeHolding(const QString& text)
    {
        const auto told = [&](const AccessibleNode& n) { return n.shownText().contains(text); };
        return find(waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); }, kWait), told);
    }
};

void tst_RecordingNotKept::aMovieThatCannotBeMovedStaysAndIsTold_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a plain file in the videos folder's place") << "file";
    QTest::newRow("the videos folder on a drive that is not there") << "drive";
    QTest::newRow("a videos folder the user may not write") << "read-only";
}

void tst_RecordingNotKept::aMovieThatCannotBeMovedStaysAndIsTold()
{
    QFETCH(QString, how);
    if (how != QLatin1String("file") && ::geteuid() == 0)
        QSKIP("the superuser writes every folder");
    m_app = std::make_unique<RoadProgram>(m_dir.filePath(how), RAVELO_APP_PATH, TRACER_PATH);
    QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));

    // The videos folder as the user's folder settings name it.
    QString videos = m_app->home() + QStringLiteral("/Videos");
    const QString mountPoint = m_app->home() + QStringLiteral("/media/backup");
    if (how == QLatin1String("drive")) {
        videos = mountPoint + QStringLiteral("/Videos");
        QVERIFY(QDir().mkpath(mountPoint));
        QCOMPARE(::chmod(QFile::encodeName(mountPoint).constData(), 0555), 0);
    }
    QVERIFY(writeFile(m_app->home() + QStringLiteral("/.config/user-dirs.dirs"),
                      "XDG_VIDEOS_DIR=\"" + QFile::encodeName(videos) + "\"\n"));
    if (how == QLatin1String("file")) {
        QVERIFY(writeFile(videos, "not a folder"));
    } else if (how == QLatin1String("read-only")) {
        QVERIFY(QDir().mkpath(videos));
        QCOMPARE(::chmod(QFile::encodeName(videos).constData(), 0555), 0);
    }

    // What an earlier run left: a finished movie and a picture of it.
    const QString folder = m_app->userDataFolder() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(folder));
    const QString movie = QDir(folder).filePath(kMovieName);
    QVERIFY(QFile::copy(m_dir.filePath(QStringLiteral("left.mov")), movie));
    const QByteArray made = digest(movie);
    QVERIFY(writeFile(QDir(folder).filePath(QFileInfo(kMovieName).completeBaseName() + QStringLiteral(".jpg")), "picture"));

    QVERIFY(m_app->start(m_service->baseURL()));
    QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty());
    const AccessibleNode notice = noticeHolding(movie);
    QVERIFY2(!notice.path.isEmpty(), "the user was not told where the movie is");
    QVERIFY2(notice.shownText().contains(videos), qPrintable(notice.shownText()));
    QCOMPARE(digest(movie), made);
    m_app->stop();
    QCOMPARE(digest(movie), made);

    // The folder is there again: the next start moves the movie into it.
    if (how == QLatin1String("file"))
        QVERIFY(QFile::remove(videos));
    else
        QCOMPARE(::chmod(QFile::encodeName(how == QLatin1String("drive") ? mountPoint : videos).constData(), 0755), 0);
    QFile::remove(m_app->traceFile());
    QVERIFY(m_app->start(m_service->baseURL()));
    QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty());
    const QStringList kept = QDir(videos).entryList({QStringLiteral("recording *.mov")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    const QString keptPath = QDir(videos).filePath(kept.first());
    QVERIFY(!noticeHolding(keptPath).path.isEmpty());
    QCOMPARE(digest(keptPath), made);
    QVERIFY(MovieProbe::read(keptPath).opened);
    QVERIFY(!QFile::exists(movie));
}

QTEST_GUILESS_MAIN(tst_RecordingNotKept)
#include "tst_RecordingNotKept.moc"
