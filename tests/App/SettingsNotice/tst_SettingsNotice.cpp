// The program started over settings it cannot read (left by a run as another
// user), over settings damaged on disk, or over what is no file of settings
// (a pipe, a link to a letter, gigabytes): the user is told on the screen,
// what can be read is kept, what is not settings is left as it is, and
// neither an agent is set up anew nor its access code lost over a
// registration that cannot be read.
#include "Agent/PZAgentInformation.h"
#include "Platform/Keychain.h"
#include "Support/RoadFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

#include <QScopeGuard>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// Starts the program as a separate process over a settings file prepared in a home of its own, and
// judges it from outside: by the texts on the screen, by lines in its trace and by what lies on
// the disk afterwards. A test makes a RoadProgram, signs in through the SDK if it wants a session,
// writes or spoils the file, and only then calls start. Desktop and service are set up once for
// the whole run, and cleanup stops the program after each test or row.
const QString kPassword = QStringLiteral("demo-pass-settings");
constexpr int kWait = 60000;

// Makes the folder first, since the program may not have run in this home yet. Existing content is
// replaced, and a short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file, so callers compare
// with content that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The most memory the process has held, from its status file.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmHWM:   51200 kB" loses its first six characters and the spaces around
        // it, and the part before the next space gives 51200. Without such a line the result is
        // -1, which the caller's check for a positive peak refuses.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// lstat does not follow links, so a link is reported as a link and not as the file behind it. The
// result is 0 if nothing is there, which matches no file type.
mode_t typeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}
}  // namespace

class tst_SettingsNotice : public QObject, protected RoadFixture {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startDesktop());
        QVERIFY(startService(kPassword));
    }
    void cleanup() { stopProgram(); }

    // The file has valid lines before and after a section header whose bytes are not UTF-8.
    // SpecificFolders stands after the damage and must still be read as one of the general
    // settings.
    void aDamagedFileIsToldAndWhatCanBeReadIsKept()
    {
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("damaged")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        const QByteArray stored = "[General]\nFirstInstall=1\nStartupMode=0\n[\xc3(\xff\x01]\nSpecificFolders=true\n";
        QVERIFY(writeFile(m_app->settingsFile(), stored));
        QVERIFY(m_app->start(m_service->baseURL()));

        const auto told = [](const AccessibleNode& n) { return n.shownText().contains(QLatin1String("was damaged")); };
        // The same test of a node serves for the wait and for the check after it, so a wait that
        // runs out ends in the message below.
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, told).path.isEmpty(), "the user was not told of the damaged settings");
        // The end of the copy's name is not known beforehand, so it is looked up by pattern. There
        // must be exactly one copy, and the notice must name it.
        const QStringList copies = QDir(QFileInfo(m_app->settingsFile()).path()).entryList({QStringLiteral("Ravelo.conf.damaged-*")});
        QCOMPARE(copies.size(), 1);
        QVERIFY(find(nodes, told).shownText().contains(copies.first()));
        QSettings settings(m_app->settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("SpecificFolders")).toBool(), true);
    }

    // What may lie where the settings belong: the program starts all the
    // same, tells the user on the screen, and what was there is there after.
    void whatLiesThereIsToldAndKept_data()
    {
        // The first column picks what is laid in place of the settings and also names the home
        // folder. The second is a phrase the notice must contain.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("told");
        QTest::newRow("a named pipe") << "pipe"
                                      << "is not a file of settings";
        QTest::newRow("a link to a letter") << "letter"
                                            << "is not a file of settings";
        QTest::newRow("a damaged file in a folder that cannot be written") << "read-only"
                                                                           << "no copy of it could be kept";
        QTest::newRow("a file of gigabytes") << "large"
                                             << "far larger than settings are";
    }
    // Each row prepares its own kind of obstacle, shares the start and the search for the notice,
    // and then checks on the disk that the obstacle is still what it was.
    void whatLiesThereIsToldAndKept()
    {
        QFETCH(QString, what);
        QFETCH(QString, told);
        // Permission bits do not hold the superuser back, so the copy would succeed and the
        // expected notice would not come.
        if (what == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("the superuser writes into any folder");
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(what), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        const QString path = m_app->settingsFile();
        const QString folder = QFileInfo(path).path();
        QVERIFY(QDir().mkpath(folder));
        const QByteArray letter = "Dear Ann,\nthe key is under the mat.\n";
        const QByteArray damaged = "[General]\nFirstInstall=1\nStartupMode=0\n[\xc3(\xff\x01]\nSpecificFolders=true\n";
        const QByteArray good = "[General]\nFirstInstall=1\nStartupMode=0\nSpecificFolders=true\n";
        // 2147483648 bytes, one more than a 32-bit int can hold, hence the LL on the first factor.
        constexpr qint64 kLarge = 2LL * 1024 * 1024 * 1024;
        const QString document = m_app->home() + QStringLiteral("/letter.txt");
        if (what == QLatin1String("pipe")) {
            // Opening a pipe for reading normally blocks until someone writes to it, so a program
            // that simply opened this one would hang at its start.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what == QLatin1String("letter")) {
            QVERIFY(writeFile(document, letter));
            // Writing through the link would change the letter itself, which is why the letter's
            // content is compared at the end.
            QVERIFY(QFile::link(document, path));
        } else if (what == QLatin1String("read-only")) {
            QVERIFY(writeFile(path, damaged));
            // Without write permission on the folder no new file can be made in it, so no copy can
            // be kept beside the damaged file.
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        } else {
            // Good lines, then nothing: sparse, it costs the disk nothing.
            QVERIFY(writeFile(path, good));
            QCOMPARE(::truncate(QFile::encodeName(path).constData(), kLarge), 0);
        }
        // A failed check returns from the function at once. The guard then makes the folder
        // writable again, so the temporary directory can still be removed.
        auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
        QVERIFY(m_app->start(m_service->baseURL()));

        const auto notice = [&](const AccessibleNode& n) { return n.shownText().contains(told); };
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, notice).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, notice).path.isEmpty(), qPrintable(QStringLiteral("the user was not told [%1]").arg(told)));
        QVERIFY(find(nodes, notice).shownText().contains(path));
        if (what == QLatin1String("large")) {
            // Only a bound of the file was read: the program's peak is that of any start.
            const qint64 peak = peakMemoryKiB(m_app->process().processId());
            qInfo("the program's peak memory over a file of %lld MiB: %lld MiB", kLarge >> 20, peak >> 10);
            // The peak is in KiB, so the bound is 1 GiB, half the size of the file. Reading the
            // whole file into memory would go over it.
            QVERIFY2(peak > 0 && peak < 1024 * 1024, qPrintable(QStringLiteral("%1 KiB at the peak").arg(peak)));
        }
        // The program is stopped before the disk is examined, so whatever it writes on its way out
        // is covered as well.
        m_app->stop();
        writable.dismiss();
        ::chmod(QFile::encodeName(folder).constData(), 0755);

        if (what == QLatin1String("pipe")) {
            QCOMPARE(typeOf(path), mode_t(S_IFIFO));
        } else if (what == QLatin1String("letter")) {
            QCOMPARE(typeOf(path), mode_t(S_IFLNK));
            QCOMPARE(readFile(document), letter);
        } else if (what == QLatin1String("read-only")) {
            QCOMPARE(readFile(path), damaged);
        } else {
            const QStringList copies = QDir(folder).entryList({QStringLiteral("Ravelo.conf.damaged-*")});
            QCOMPARE(copies.size(), 1);
            QVERIFY(find(nodes, notice).shownText().contains(copies.first()));
            // The copy must have the full 2 GiB, although only a part of the file was read for the
            // settings.
            QCOMPARE(QFileInfo(QDir(folder).filePath(copies.first())).size(), kLarge);
            QSettings settings(path, QSettings::IniFormat);
            QCOMPARE(settings.value(QStringLiteral("SpecificFolders")).toBool(), true);
        }
    }

    // Settings an editor saved with a mark that they are UTF-8: no damage,
    // nothing kept aside, the first section read as the rest.
    void aByteOrderMarkIsNoDamage()
    {
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("mark")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        // The three bytes before [General] are the UTF-8 byte order mark. Taken as part of the
        // text they would spoil the first section's header, and the keys under it could be lost.
        QVERIFY(writeFile(m_app->settingsFile(), "\xef\xbb\xbf[General]\nFirstInstall=1\nStartupMode=0\nSpecificFolders=true\n"));
        QVERIFY(m_app->start(m_service->baseURL()));
        // The trace shows the sign-in complete, so the settings have been through a whole start
        // before they are examined.
        QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty());
        m_app->stop();
        const QString folder = QFileInfo(m_app->settingsFile()).path();
        QCOMPARE(QDir(folder).entryList({QStringLiteral("Ravelo.conf.damaged-*")}), QStringList());
        QSettings settings(m_app->settingsFile(), QSettings::IniFormat);
        QCOMPARE(settings.status(), QSettings::NoError);
        QCOMPARE(settings.value(QStringLiteral("SpecificFolders")).toBool(), true);
    }

    // Started with no session over settings it cannot read: the signed-out
    // start's clean-up leaves the agent's access code in the keychain, so the
    // agent has it again once the file can be read.
    void anUnreadableFileKeepsTheAccessCodeInTheKeychain()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        const QString code = QStringLiteral("keep-me-1618");
        // Stored before the program starts and under the names the agent itself uses, so the
        // program's clean-up would find this very entry.
        QVERIFY(Keychain::setPassword(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount(), code));
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("keychain")), RAVELO_APP_PATH, TRACER_PATH);
        const QByteArray stored = "[General]\nFirstInstall=1\nAgentCodeInKeychain=true\nMacAgentName=Desk\n"
                                  "MacAgentId=agent-7\nMacAgentToken=token-7\n";
        QVERIFY(writeFile(m_app->settingsFile(), stored));
        // With mode 0 not even the owner can open the file, while the superuser still can, hence
        // the skip above.
        QCOMPARE(::chmod(QFile::encodeName(m_app->settingsFile()).constData(), 0), 0);
        QVERIFY(m_app->start(m_service->baseURL()));
        // Shows that the clean-up was reached. Without this wait, a code that is still there would
        // prove nothing.
        QVERIFY(!m_app->waitForTrace(QStringLiteral("PZAgentInformation::remAgentConfig"), kWait).isEmpty());
        m_app->stop();
        QCOMPARE(::chmod(QFile::encodeName(m_app->settingsFile()).constData(), 0600), 0);
        QString error;
        // An empty result with no error means that the code is gone, while an error means that the
        // keychain could not be asked. The two are checked apart.
        const std::optional<QString> kept = Keychain::password(PZAgentInformation::keychainService(), PZAgentInformation::keychainAccount(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(kept, std::optional<QString>(code));
        QCOMPARE(readFile(m_app->settingsFile()), stored);
    }

    // The stored file already registers agent-7. A program that took the unreadable file for an
    // empty one would see no agent and offer to set one up.
    void anUnreadableFileIsToldAndNoAgentIsSetUpOverIt()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser reads every file");
        m_app = std::make_unique<RoadProgram>(m_dir.filePath(QStringLiteral("unreadable")), RAVELO_APP_PATH, TRACER_PATH);
        QVERIFY(m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, kPassword));
        const QByteArray stored = "[General]\nFirstInstall=1\nMacAgentName=Desk\nMacAgentId=agent-7\nMacAgentToken=token-7\n";
        QVERIFY(writeFile(m_app->settingsFile(), stored));
        QCOMPARE(::chmod(QFile::encodeName(m_app->settingsFile()).constData(), 0), 0);
        QVERIFY(m_app->start(m_service->baseURL()));
        // The sign-in comes first because the agent's set-up window is only expected from a
        // signed-in program.
        QVERIFY(!m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty());

        const auto told = [](const AccessibleNode& n) {
            return n.shownText().contains(QLatin1String("cannot read its settings file"));
        };
        const Screen nodes = waitForScreen([&](const Screen& s) { return !find(s, told).path.isEmpty(); }, kWait);
        QVERIFY2(!find(nodes, told).path.isEmpty(), "the user was not told of the settings that cannot be read");
        // Signed in, a while on: the agent's set-up would be up by now.
        QTest::qWait(3000);
        QVERIFY2(find(screen(), window(QStringLiteral("Remote Agent"))).path.isEmpty(), "an agent is set up over the settings");
        // Stopped while the file is still locked, so the program has no chance to read or rewrite
        // it once the mode is put back.
        m_app->stop();
        QCOMPARE(::chmod(QFile::encodeName(m_app->settingsFile()).constData(), 0600), 0);
        QFile file(m_app->settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    }
};

// The test draws nothing itself, so it needs no GUI application. The windows it examines belong to
// the program's own process.
QTEST_GUILESS_MAIN(tst_SettingsNotice)
#include "tst_SettingsNotice.moc"
