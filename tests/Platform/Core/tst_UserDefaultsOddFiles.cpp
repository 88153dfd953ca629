// What the world may leave where the settings file belongs: a named pipe, a
// link to a device, to a letter of the user's or to nothing, a file of
// gigabytes, a file an editor marked as UTF-8, a damaged file in a folder
// that cannot be written. The settings open at once, say what they found, and
// write nothing into what is not a file of settings.
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
const QByteArray kStored = "[General]\nFirstInstall=1\nMacAgentId=agent-7\nMacAgentToken=token-7\n";
// Far more than settings ever take.
constexpr qint64 kFarTooLarge = 64LL * 1024 * 1024;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// While it lives, whoever opens one of `pipes` to read (an open that would
// wait for a writer for ever) meets a writer that comes and goes at once, so
// that the open returns; readerCame() says whether anyone did.
class PipeReleaser {
public:
    explicit PipeReleaser(QStringList pipes)
        : m_pipes(std::move(pipes))
        , m_thread([this] { run(); })
    {
    }
    ~PipeReleaser()
    {
        m_stop = true;
        m_thread.join();
    }
    bool readerCame() const { return m_readerCame; }

private:
    void run()
    {
        while (!m_stop) {
            for (const QString& pipe : m_pipes) {
                // Succeeds only while a reader is there.
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_readerCame = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const QStringList m_pipes;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_readerCame{false};
    std::thread m_thread;
};

qint64 peakMemoryKiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
}  // namespace

class tst_UserDefaultsOddFiles : public QObject {
    Q_OBJECT
private slots:
    // Each is turned away as it is: the run has no settings, stores none,
    // and the thing is there unchanged afterwards.
    void noFileOfSettingsIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("a named pipe") << "pipe";
        QTest::newRow("a link to a named pipe") << "link to pipe";
        QTest::newRow("a link to a device") << "link to device";
        QTest::newRow("a link to a letter") << "link to letter";
        QTest::newRow("a link to a folder") << "link to folder";
        QTest::newRow("a link to nothing") << "link to nothing";
        QTest::newRow("a link to a file far too large") << "link to large file";
    }
    void noFileOfSettingsIsLeftAsItIs()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        QString target = dir.filePath(QStringLiteral("elsewhere"));
        const QByteArray letter = "Dear Ann,\nthe key is under the mat.\n\nYours, Bo\n";
        QStringList pipes;
        if (what == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            pipes << path;
            target = path;
        } else if (what == QLatin1String("link to pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            pipes << target;
        } else if (what == QLatin1String("link to device")) {
            // A write through the link would replace the device: never try as the superuser.
            if (::geteuid() == 0)
                QSKIP("the superuser may write into /dev");
            target = QStringLiteral("/dev/null");
        } else if (what == QLatin1String("link to letter")) {
            QVERIFY(writeFile(target, letter));
        } else if (what == QLatin1String("link to folder")) {
            QVERIFY(QDir().mkdir(target));
        } else if (what == QLatin1String("link to large file")) {
            QVERIFY(writeFile(target, kStored));
            QCOMPARE(::truncate(QFile::encodeName(target).constData(), kFarTooLarge), 0);
        }
        if (what.startsWith(QLatin1String("link")))
            QVERIFY(QFile::link(target, path));
        const mode_t targetType = typeOf(target);

        PipeReleaser releaser(pipes);
        {
            UserDefaults defaults(path);
            QVERIFY(defaults.isUnreadable());
            QVERIFY(defaults.damagedCopy().isEmpty());
            QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentId")), QString());
            defaults.setInteger(1, QStringLiteral("StartupMode"));
            QVERIFY(!defaults.synchronize());
        }
        QVERIFY2(!releaser.readerCame(), "the settings waited in the open of a pipe");

        QCOMPARE(typeOf(target), targetType);
        if (path != target) {
            QCOMPARE(typeOf(path), mode_t(S_IFLNK));
            QCOMPARE(QFileInfo(path).symLinkTarget(), QFileInfo(target).absoluteFilePath());
        }
        if (what == QLatin1String("link to letter"))
            QCOMPARE(readFile(target), letter);
        if (what == QLatin1String("link to large file"))
            QCOMPARE(QFileInfo(target).size(), kFarTooLarge);
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}), QStringList());
    }

    // A link to a file of settings of this user's, as a user who keeps
    // configuration in a folder of their own makes: read and written through.
    void aLinkToSettingsIsWrittenThrough()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        const QString target = dir.filePath(QStringLiteral("kept/ravelo.ini"));
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(writeFile(target, kStored));
        QVERIFY(QFile::link(target, path));
        {
            UserDefaults defaults(path);
            QVERIFY(!defaults.isUnreadable());
            QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentId")), QStringLiteral("agent-7"));
            defaults.setInteger(1, QStringLiteral("StartupMode"));
            QVERIFY(defaults.synchronize());
        }
        QCOMPARE(typeOf(path), mode_t(S_IFLNK));
        QSettings again(target, QSettings::IniFormat);
        QCOMPARE(again.value(QStringLiteral("StartupMode")).toInt(), 1);
        QCOMPARE(again.value(QStringLiteral("MacAgentToken")).toString(), QStringLiteral("token-7"));
    }

    // Good lines, then gigabytes of nothing (a file system's repair can leave
    // this): only a bound of it is read, the file is kept aside whole, and
    // the settings its start holds are kept.
    void aFileFarTooLargeIsKeptAsideUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        QVERIFY(writeFile(path, kStored));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        // Sparse: it costs the disk nothing.
        constexpr qint64 kSize = 2LL * 1024 * 1024 * 1024;
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), kSize), 0);

        const qint64 before = peakMemoryKiB();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("settings file .*Ravelo.conf was far too large")));
        auto defaults = std::make_unique<UserDefaults>(path);
        const qint64 grown = peakMemoryKiB() - before;
        QVERIFY2(grown < 256 * 1024, qPrintable(QStringLiteral("%1 KiB more at the peak").arg(grown)));

        QVERIFY(!defaults->isUnreadable());
        QCOMPARE(defaults->stringForKey(QStringLiteral("MacAgentToken")), QStringLiteral("token-7"));
        const QString copy = defaults->damagedCopy();
        QVERIFY(!copy.isEmpty());
        QCOMPARE(QFileInfo(copy).size(), kSize);
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.read(kStored.size()), kStored);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        defaults->setInteger(1, QStringLiteral("StartupMode"));
        QVERIFY(defaults->synchronize());
        defaults.reset();
        QVERIFY(QFileInfo(path).size() < 4096);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QSettings again(path, QSettings::IniFormat);
        QCOMPARE(again.status(), QSettings::NoError);
        QCOMPARE(again.value(QStringLiteral("MacAgentId")).toString(), QStringLiteral("agent-7"));
        QCOMPARE(again.value(QStringLiteral("StartupMode")).toInt(), 1);
    }

    // An editor's mark that the text is UTF-8 is no damage: nothing is
    // moved, nothing kept aside, and every section is read.
    void aByteOrderMarkIsNoDamage_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }
    void aByteOrderMarkIsNoDamage()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Ravelo.conf"));
        const QString file = throughLink ? dir.filePath(QStringLiteral("ravelo.ini")) : path;
        QVERIFY(writeFile(file, "\xef\xbb\xbf[General]\nFirstInstall=1\nMacAgentId=agent-7\n[Shortcuts]\nClip=Ctrl+Alt+C\n"));
        if (throughLink)
            QVERIFY(QFile::link(file, path));
        {
            UserDefaults defaults(path);
            QVERIFY(!defaults.isUnreadable());
            QVERIFY(defaults.damagedCopy().isEmpty());
            QCOMPARE(defaults.stringForKey(QStringLiteral("MacAgentId")), QStringLiteral("agent-7"));
            QCOMPARE(defaults.stringForKey(QStringLiteral("Shortcuts/Clip")), QStringLiteral("Ctrl+Alt+C"));
            defaults.setInteger(1, QStringLiteral("StartupMode"));
            QVERIFY(defaults.synchronize());
        }
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}), QStringList());
        if (throughLink)
            QCOMPARE(typeOf(path), mode_t(S_IFLNK));
        QSettings again(path, QSettings::IniFormat);
        QCOMPARE(again.value(QStringLiteral("Shortcuts/Clip")).toString(), QStringLiteral("Ctrl+Alt+C"));
        QCOMPARE(again.value(QStringLiteral("StartupMode")).toInt(), 1);
    }

    // Damaged, in a folder no copy can be made in: the file is left as it is
    // for the whole run, not rewritten later without the lines it lost.
    void aDamagedFileThatCannotBeKeptIsLeftAsItIs()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser writes into any folder");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Ravelo"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Ravelo.conf");
        const QByteArray stored = "[General]\nFirstInstall=1\n[\xc3(\xff junk]\nMacAgentId=agent-7\n";
        QVERIFY(writeFile(path, stored));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        // Writable again however the case ends, so that its folder can go.
        auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
        {
            UserDefaults defaults(path);
            QVERIFY(defaults.isUnreadable());
            QVERIFY(defaults.damagedCopy().isEmpty());
            defaults.setInteger(1, QStringLiteral("StartupMode"));
            QVERIFY(!defaults.synchronize());
        }
        writable.dismiss();
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QCOMPARE(readFile(path), stored);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Ravelo.conf")});
    }
};

QTEST_GUILESS_MAIN(tst_UserDefaultsOddFiles)
#include "tst_UserDefaultsOddFiles.moc"
