// A recording on a disk that another program fills to the last byte at once,
// between two of the engine's looks at the free space: the movie ends where
// it was, whole and playable, and the session says the disk was full. The
// disk is real: a small tmpfs, mounted in a mount namespace of this test's
// own (a user namespace lets an ordinary user mount one).
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Modules/PZRecordingWriter.h"

#include "MovieProbe.h"
#include "WriterInputs.h"
#include "ScriptedSources.h"
#include "SessionEvents.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kWait = 15000;
using WriterInputs::kQuarterFrames;
using WriterInputs::kRate;
using WriterInputs::noise;
using WriterInputs::tone;

bool g_ownMounts = false;

bool writeText(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// Before any thread: this process in user and mount namespaces of its own,
// as the same user, so that it may mount a disk no other process sees.
bool ownMountNamespace()
{
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray gid = QByteArray::number(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    return writeText("/proc/self/setgroups", "deny") && writeText("/proc/self/uid_map", uid + ' ' + uid + " 1")
        && writeText("/proc/self/gid_map", gid + ' ' + gid + " 1")
        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A disk of `bytes` at `folder`.
bool mountDisk(const QString& folder, qint64 bytes)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

// Another program takes every byte left on the disk of `folder`.
qint64 fillDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    const QByteArray block(4096, 'f');
    qint64 taken = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        taken += n;
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full ? taken : -1;
}

}  // namespace

class tst_RecordingDiskFull : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        if (!g_ownMounts)
            QSKIP("no user namespace to mount a small disk in");
        QVERIFY(m_dir.isValid());
        m_disk = m_dir.filePath(QStringLiteral("disk-%1").arg(++m_disks));
        QVERIFY(QDir().mkpath(m_disk));
        QVERIFY2(mountDisk(m_disk, 6 * 1024 * 1024), strerror(errno));
    }
    void cleanup()
    {
        if (!m_disk.isEmpty())
            ::umount2(QFile::encodeName(m_disk).constData(), MNT_DETACH);
    }

    // The movie writer, fed busy pictures and a tone, as the disk fills.
    void theWriterEndsTheMovieWhole()
    {
        const QString path = m_disk + QStringLiteral("/movie.mov");
        QString error;
        const std::unique_ptr<PZRecordingWriter> writer = PZRecordingWriter::create(&error);
        QVERIFY2(writer, qPrintable(error));
        QVERIFY2(writer->open(path, &error), qPrintable(error));
        QVERIFY2(writer->addVideo(800, 450, 360000, 4, &error), qPrintable(error));
        QVERIFY2(writer->addAudio(kRate, 1, PZRecordingWriter::SampleFormat::Int16, &error), qPrintable(error));
        QVERIFY2(writer->start(&error), qPrintable(error));

        QRandomGenerator random(11);
        int quarters = 0;
        const auto feed = [&] {
            const QList<qint16> sound = tone(quarters);
            const bool taken = writer->appendAudioAt(sound.constData(), kQuarterFrames, qint64(quarters) * 250000)
                && writer->appendVideo(noise(random), qint64(quarters) * 250);
            ++quarters;
            return taken;
        };
        // Two seconds, then the disk is full at once.
        while (quarters < 8)
            QVERIFY2(feed(), qPrintable(writer->lastError()));
        QVERIFY(fillDisk(m_disk) >= 0);
        // What comes after is refused as the disk's, never as a failed write.
        while (quarters < 2000 && !writer->isFull())
            QVERIFY2(feed() || writer->isFull(), qPrintable(writer->lastError()));
        QVERIFY(writer->isFull());
        QVERIFY(writer->isDiskFull());
        QVERIFY2(writer->finish(), qPrintable(writer->lastError()));

        const MovieProbe probe = MovieProbe::read(path);
        QVERIFY(probe.opened);
        QVERIFY2(probe.video.end >= 1.9, qPrintable(QString::number(probe.video.end)));
        QVERIFY2(probe.audio.end >= 1.9, qPrintable(QString::number(probe.audio.end)));
        QVERIFY(MovieProbe::playsInFfprobe(path));
        // The room held ahead is given back with the finished movie.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY2(qint64(st.st_blocks) * 512 < st.st_size + 64 * 1024,
                 qPrintable(QStringLiteral("%1 bytes in blocks for %2").arg(qint64(st.st_blocks) * 512).arg(st.st_size)));
    }

    // The engine: the recording stops with what it has, told as a full disk.
    void theSessionStopsWithWhatItHas()
    {
        Script script;
        SessionEvents events;
        PZCaptureScreenSession session;
        session.setSources(script.sources());
        session.setDelegate(&events);
        session.setFrameRate(4);
        // The engine's own look at the free space never comes: the writes alone meet the full disk.
        session.setMinimumFreeSpace(0);
        const QString path = m_disk + QStringLiteral("/movie.mov");
        session.recordToPath(path, QRectF(0, 0, 320, 240), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, kWait);
        session.startRecording();
        QVERIFY(script.microphone->send(1));
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, kWait);
        int quarter = 0;
        const auto step = [&] {
            script.screen->change(QColor::fromHsv(quarter++ * 37 % 360, 255, 255));
            script.microphone->send(10);
            script.clock->tick();
            session.waitForPendingWrites();
        };
        for (int i = 0; i < 8; ++i)
            step();
        QVERIFY(fillDisk(m_disk) >= 0);
        for (int i = 0; i < 4000 && events.count("finish") == 0; ++i) {
            step();
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);
        QCOMPARE(events.finishError(), int(PZCaptureScreenSession::DiskFull));
        QCOMPARE(events.finishPath(), path);
        const MovieProbe probe = MovieProbe::read(path);
        QVERIFY(probe.opened && probe.video.present && probe.audio.present);
        QVERIFY2(probe.video.end >= 1.9, qPrintable(QString::number(probe.video.end)));
    }

private:
    QTemporaryDir m_dir;
    QString m_disk;
    int m_disks = 0;
};

int main(int argc, char** argv)
{
    g_ownMounts = ownMountNamespace();
    QGuiApplication app(argc, argv);
    tst_RecordingDiskFull test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RecordingDiskFull.moc"
