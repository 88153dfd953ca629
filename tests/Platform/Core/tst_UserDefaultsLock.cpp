// The settings file's lock: one left by a process that died is taken over,
// one held by a live process is waited for.
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace {
// The test program run again as the other process holding the lock.
constexpr char kHelperMode[] = "RAVELO_LOCK_HELPER";
constexpr char kHelperFile[] = "RAVELO_LOCK_HELPER_FILE";

// "die": takes the lock and ends without giving it back, as a killed run does.
// "hold": takes the lock, says so, and on a line from its input writes the
// file itself, gives the lock back and ends.
int runHelper(const QByteArray& mode, const QString& settingsFile)
{
    QLockFile lock(settingsFile + QStringLiteral(".lock"));
    if (!lock.tryLock(10000))
        return 2;
    if (mode == "die")
        ::_exit(0);
    std::printf("locked\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 3;
    QFile file(settingsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("[General]\nholder=done\n") < 0)
        return 4;
    file.close();
    lock.unlock();
    return 0;
}

QProcess* startHelper(const char* mode, const QString& settingsFile, QObject* parent)
{
    auto* helper = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHelperMode), QString::fromLatin1(mode));
    env.insert(QString::fromLatin1(kHelperFile), settingsFile);
    helper->setProcessEnvironment(env);
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(QCoreApplication::applicationFilePath(), {});
    return helper;
}

// What happened in a folder, in order, from inotify.
class FolderEvents {
public:
    explicit FolderEvents(const QString& folder)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    }
    ~FolderEvents()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0; }

    // Events read so far, as "open NAME", "written NAME".
    QStringList read()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = e->len ? QFile::decodeName(e->name) : QString();
                if (e->mask & IN_OPEN)
                    m_events << QStringLiteral("open ") + name;
                if (e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                    m_events << QStringLiteral("written ") + name;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return m_events;
    }

private:
    int m_fd = -1;
    QStringList m_events;
};
}  // namespace

class tst_UserDefaultsLock : public QObject {
    Q_OBJECT
private slots:
    void lockOfADeadProcessIsTakenOver()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Ravelo/Ravelo.conf"));
        {
            UserDefaults first(file);
            first.setObject(QStringLiteral("before"), QStringLiteral("kept"));
            QVERIFY(first.synchronize());
        }
        QProcess* helper = startHelper("die", file, this);
        QVERIFY(helper->waitForFinished(30000));
        QCOMPARE(helper->exitCode(), 0);
        const QString lockPath = file + QStringLiteral(".lock");
        QVERIFY2(QFile::exists(lockPath), "the helper left no lock behind");

        UserDefaults defaults(file);
        QCOMPARE(defaults.stringForKey(QStringLiteral("kept")), QStringLiteral("before"));
        defaults.setObject(QStringLiteral("after"), QStringLiteral("written"));
        QVERIFY(defaults.synchronize());
        QVERIFY(!QFile::exists(lockPath));
        QSettings back(file, QSettings::IniFormat);
        QCOMPARE(back.value(QStringLiteral("written")).toString(), QStringLiteral("after"));
        QCOMPARE(back.value(QStringLiteral("kept")).toString(), QStringLiteral("before"));
    }

    // Order of events: the writer looks at the lock and waits; the file is
    // written only after the holder has given it back, and keeps both values.
    void liveHolderIsWaitedFor()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Ravelo"));
        const QString file = folder + QStringLiteral("/Ravelo.conf");
        {
            UserDefaults(file).synchronize();
        }
        QProcess* helper = startHelper("hold", file, this);
        QTRY_VERIFY_WITH_TIMEOUT(helper->canReadLine() || helper->state() == QProcess::NotRunning, 30000);
        QCOMPARE(helper->readLine().trimmed(), QByteArray("locked"));

        FolderEvents events(folder);
        QVERIFY(events.isValid());
        std::atomic_bool synced{false};
        std::atomic_bool ok{false};
        std::thread writer([&] {
            UserDefaults defaults(file);
            defaults.setObject(QStringLiteral("done"), QStringLiteral("writer"));
            ok = defaults.synchronize();
            synced = true;
        });
        // On a failed check: the holder goes, so that the writer can finish.
        const auto joinWriter = qScopeGuard([&] {
            if (helper->state() != QProcess::NotRunning) {
                helper->kill();
                helper->waitForFinished(30000);
            }
            writer.join();
        });
        // The writer reads who holds the lock, or (ignoring it) writes the file.
        QTRY_VERIFY_WITH_TIMEOUT(events.read().contains(QStringLiteral("open Ravelo.conf.lock"))
                                     || events.read().contains(QStringLiteral("written Ravelo.conf")),
                                 30000);
        const QStringList seen = events.read();
        QVERIFY2(!seen.contains(QStringLiteral("written Ravelo.conf")), qPrintable(seen.join(QLatin1Char(','))));
        QVERIFY(!synced);

        helper->write("go\n");
        QVERIFY(helper->waitForFinished(30000));
        QCOMPARE(helper->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(synced, 30000);
        QVERIFY(ok);
        QSettings back(file, QSettings::IniFormat);
        QCOMPARE(back.value(QStringLiteral("holder")).toString(), QStringLiteral("done"));
        QCOMPARE(back.value(QStringLiteral("writer")).toString(), QStringLiteral("done"));
    }
};

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv(kHelperMode);
    if (!mode.isEmpty())
        return runHelper(mode, QString::fromLocal8Bit(qgetenv(kHelperFile)));
    QCoreApplication app(argc, argv);
    tst_UserDefaultsLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UserDefaultsLock.moc"
