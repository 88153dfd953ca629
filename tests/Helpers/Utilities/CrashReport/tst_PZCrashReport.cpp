// Crash files written by a crashing child, then moved and handed over at the next start.
#include "Helpers/Utilities/PZCrashReport.h"
#include "Helpers/Utilities/PZDateFormat.h"
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/Paths.h"
#include "Support/PrivateHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <unicode/locid.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

enum class CrashKind { Segfault,
                       Abort,
                       UncaughtException };

[[noreturn]] void crashNow(CrashKind kind)
{
    switch (kind) {
    case CrashKind::Segfault: {
        // A pointer the optimiser cannot see through, so that the store really faults.
        static int* volatile nowhere = nullptr;
        *static_cast<volatile int*>(nowhere) = 1;
    } break;
    case CrashKind::Abort:
        std::abort();
    case CrashKind::UncaughtException: {
        std::thread thrower([] { throw std::runtime_error("boom in worker"); });
        thrower.join();
        break;
    }
    }
    ::_exit(3);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

enum class MoveOutcome { Replaced = 0,
                         FirstMoveFailed,
                         SecondMoveFailed,
                         NotReplaced,
                         NeverWithinOneSecond,
                         NoNamespace };

// Moves a report, then another within the same second, and tells how the
// second one fared under the first one's name.
MoveOutcome moveTwiceWithinOneSecond()
{
    if (!Paths::createPrivateFolder(Paths::privateTempFolder()))
        return MoveOutcome::FirstMoveFailed;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QFile(lastCrashReportPath()).remove();
        QFile first(lastCrashReportPath());
        if (!first.open(QIODevice::WriteOnly) || first.write("first") != 5)
            return MoveOutcome::FirstMoveFailed;
        first.close();
        const QString earlier = moveLastCrashReportForUpload();
        if (earlier.isEmpty())
            return MoveOutcome::FirstMoveFailed;
        QFile second(lastCrashReportPath());
        if (!second.open(QIODevice::WriteOnly) || second.write("second") != 6)
            return MoveOutcome::SecondMoveFailed;
        second.close();
        const QString later = moveLastCrashReportForUpload();
        if (later.isEmpty())
            return MoveOutcome::SecondMoveFailed;
        if (later != earlier) {
            // The clock passed a second between the two; try again.
            QFile::remove(earlier);
            QFile::remove(later);
            continue;
        }
        return readAll(later) == "second" && !QFile::exists(lastCrashReportPath()) ? MoveOutcome::Replaced : MoveOutcome::NotReplaced;
    }
    return MoveOutcome::NeverWithinOneSecond;
}

bool writeProcFile(const char* path, const QByteArray& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// A user and mount namespace of this (single-threaded, forked) process, the
// user it was mapped to itself.
bool enterOwnMountNamespace()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    writeProcFile("/proc/self/setgroups", "deny");
    return writeProcFile("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
        && writeProcFile("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1")
        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

class tst_PZCrashReport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PrivateHome> m_dir;
    QStringList m_uploaded;
    QList<CrashReportTold> m_told;
    CrashReportUploader uploader()
    {
        return [this](const QString& path, CrashReportTold told) {
            m_uploaded << path;
            m_told << told;
            return 0;
        };
    }
    // Starts as the application does, and tells what was handed over.
    QStringList nextStart()
    {
        m_uploaded.clear();
        m_told.clear();
        setUpCrashCatcher(uploader());
        return m_uploaded;
    }

private slots:
    // Names as the folder's wildcard osx.desktop.*.crash.*.exception takes them.
    void storedReportNames_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"osx.desktop.1.crash.2.exception", "osx.desktop..crash..exception",
                                 "osx.desktop.crash.exception", "osx.desktop.a.crash.b.exception.old",
                                 "x.osx.desktop.a.crash.b.exception", "osx.desktop.a.crash.exception",
                                 "osx.desktop.crash..exception", "osx.desktop..crash.exception", "OSX.desktop.a.crash.b.exception",
                                 "osx.desktop.a.b.crash.c.d.exception", "osx.desktop.a.crashb.exception", ""})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void storedReportNames()
    {
        QFETCH(QString, name);
        const QRegularExpression wildcard = QRegularExpression::fromWildcard(u"osx.desktop.*.crash.*.exception", Qt::CaseSensitive);
        QCOMPARE(isStoredCrashReportName(name), wildcard.match(name).hasMatch());
    }

    void init()
    {
        m_dir = std::make_unique<PrivateHome>();
        QVERIFY(m_dir->isValid());
        m_uploaded.clear();
        m_told.clear();
        QVERIFY(QDir().mkpath(userDataFolder()));
    }

    void crashLeavesReport_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("expected");
        QTest::newRow("segfault") << int(CrashKind::Segfault) << SIGSEGV << QStringLiteral("Exception Type:  SIGSEGV");
        QTest::newRow("abort") << int(CrashKind::Abort) << SIGABRT << QStringLiteral("Exception Type:  SIGABRT");
        QTest::newRow("uncaught exception") << int(CrashKind::UncaughtException) << SIGABRT
                                            << QStringLiteral("uncaught C++ exception: boom in worker");
    }

    void crashLeavesReport()
    {
        QFETCH(int, kind);
        QFETCH(int, signal);
        QFETCH(QString, expected);

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            struct rlimit noCore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            setUpCrashCatcher(nullptr);
            crashNow(static_cast<CrashKind>(kind));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), signal);

        const QByteArray report = readAll(lastCrashReportPath());
        const QByteArray header = "ProductName: [Ravelo Mac]\nProduct Version: [" + productVersion().toUtf8()
            + "]\nProduct Builder Number: [" + productBuildNumber().toUtf8() + "]\nDate: [";
        QVERIFY2(report.startsWith(header), report.left(200).constData());
        QVERIFY(report.contains("]\n\n\n\n\n\n\n\n\n --- STACK ---\nProcess:"));
        QVERIFY2(report.contains(expected.toUtf8()), report.constData());
        QVERIFY(report.contains("Crashed:\n"));
        // The crashed thread's frames follow, one "file(symbol)[address]" line each: the
        // unwinder warmed up at the start walks the stack in the crash.
        const QList<QByteArray> frames = report.mid(report.indexOf("Crashed:\n")).split('\n');
        QVERIFY2(std::count_if(frames.begin(), frames.end(), [](const QByteArray& line) { return line.contains(")[0x"); })
                     >= 3,
                 report.constData());
        // The stack text is copied into the report and removed.
        QVERIFY(!QFile::exists(lastCrashStackPath()));

        // The next start moves the report into the private folder and hands that path over.
        const QString moved = setUpCrashCatcher(uploader());
        QCOMPARE(m_uploaded, QStringList{moved});
        QVERIFY(moved.startsWith(Paths::privateTempFolder() + u'/'));
        QVERIFY(QFileInfo(moved).fileName().startsWith(QStringLiteral("osx.desktop.") + productVersion() + QStringLiteral(".crash.")));
        QCOMPARE(readAll(moved), report);
        QVERIFY(!QFile::exists(lastCrashReportPath()));
        QCOMPARE(QFileInfo(Paths::privateTempFolder()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void nothingToUpload()
    {
        QVERIFY(setUpCrashCatcher(uploader()).isEmpty());
        QVERIFY(m_uploaded.isEmpty());
    }

    void plantedFilesAreNeverUploaded_data()
    {
        QTest::addColumn<bool>("withReport");
        QTest::addColumn<bool>("plantSymlink");
        QTest::newRow("no report, planted file") << false << false;
        QTest::newRow("no report, planted symlink") << false << true;
        QTest::newRow("report, private folder is a planted symlink") << true << true;
        QTest::newRow("report, private folder is a planted file") << true << false;
    }

    void plantedFilesAreNeverUploaded()
    {
        QFETCH(bool, withReport);
        QFETCH(bool, plantSymlink);

        // Whatever sits at the old shared name in the system's temporary folder.
        const QString shared = QDir::tempPath() + QStringLiteral("/osx.desktop.") + productVersion()
            + QStringLiteral(".crash.") + crashFileDate() + QStringLiteral(".exception");
        const QString secret = m_dir->filePath(QStringLiteral("secret"));
        writeFile(secret, "not for upload");
        QFile::remove(shared);
        if (plantSymlink)
            QVERIFY(QFile::link(secret, shared));
        else
            writeFile(shared, "planted");

        if (withReport) {
            writeFile(lastCrashReportPath(), "report");
            // Make the private folder unusable: a link to elsewhere or a plain file in its place.
            const QString privateFolder = m_dir->runtimeFolder() + QStringLiteral("/ravelo");
            if (plantSymlink) {
                QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("elsewhere"))));
                QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), privateFolder));
            } else {
                writeFile(privateFolder, "file");
            }
        }
        QVERIFY(setUpCrashCatcher(uploader()).isEmpty());
        QVERIFY(m_uploaded.isEmpty());
        if (withReport)
            QVERIFY(QFile::exists(lastCrashReportPath()));  // kept for a later start
        QFile::remove(shared);
    }

    void linkInUserFolderIsNotUploaded()
    {
        const QString secret = m_dir->filePath(QStringLiteral("secret"));
        writeFile(secret, "private key");
        QVERIFY(QFile::link(secret, lastCrashReportPath()));
        QVERIFY(setUpCrashCatcher(uploader()).isEmpty());
        QVERIFY(m_uploaded.isEmpty());
    }

    // The service was busy (429) or out of reach when the report went: the
    // next start sends it again, until the service takes it.
    void aReportNotTakenIsSentAgain()
    {
        writeFile(lastCrashReportPath(), "report");
        const QStringList first = nextStart();
        QCOMPARE(first.size(), 1);
        const QString report = first.first();
        m_told.first()(false);
        QVERIFY(QFile::exists(report));
        QCOMPARE(nextStart(), QStringList{report});
        m_told.first()(true);
        QVERIFY(!QFile::exists(report));
        QCOMPARE(nextStart(), QStringList());
    }

    // Crash after crash with the service never taking one: only the newest
    // reports stay, the one of the last run among them.
    void reportsWaitingAreBounded()
    {
        QVERIFY(Paths::createPrivateFolder(Paths::privateTempFolder()));
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        QStringList earlier;
        for (int i = 0; i < 3 * kCrashReportsKept; ++i) {
            const QString path = Paths::privateTempFolder() + QStringLiteral("/osx.desktop.%1.crash.earlier-%2.exception").arg(productVersion()).arg(i);
            writeFile(path, QByteArray(64 * 1024, 'x'));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(start.addSecs(i), QFileDevice::FileModificationTime));
            earlier.prepend(path);
        }
        writeFile(lastCrashReportPath(), "latest");
        const QStringList sent = nextStart();
        QCOMPARE(sent.size(), kCrashReportsKept);
        QCOMPARE(readAll(sent.first()), QByteArray("latest"));
        QCOMPARE(sent.mid(1), earlier.mid(0, kCrashReportsKept - 1));
        QCOMPARE(storedCrashReports().size(), kCrashReportsKept);
        for (const QString& path : earlier.mid(kCrashReportsKept - 1))
            QVERIFY(!QFile::exists(path));
    }

    // A later report moved within the same second takes the earlier one's
    // name and replaces it. Across file systems the move is a copy, which
    // makes its file afresh: only the replace step lets it through there.
    void replacesEarlierMoveOfSameName_data()
    {
        QTest::addColumn<bool>("acrossFileSystems");
        QTest::newRow("one file system") << false;
        QTest::newRow("across file systems") << true;
    }
    void replacesEarlierMoveOfSameName()
    {
        QFETCH(bool, acrossFileSystems);
        if (!acrossFileSystems) {
            QCOMPARE(moveTwiceWithinOneSecond(), MoveOutcome::Replaced);
            return;
        }
        // The private folder on a file system of its own: a fresh memory
        // file system in a mount namespace of a child's own.
        const QByteArray runtime = QFile::encodeName(m_dir->runtimeFolder());
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (!enterOwnMountNamespace()
                || ::mount("none", runtime.constData(), "tmpfs", 0, "mode=0700") != 0)
                ::_exit(int(MoveOutcome::NoNamespace));
            ::_exit(int(moveTwiceWithinOneSecond()));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == int(MoveOutcome::NoNamespace))
            QSKIP("no mount namespace of our own here");
        QCOMPARE(MoveOutcome(WEXITSTATUS(status)), MoveOutcome::Replaced);
    }

    // A folder left under the report's name is replaced too: a rename alone
    // would fail on it, so only the replace step lets the report through.
    void replacesAnEarlierFolderOfTheSameName()
    {
        QVERIFY(Paths::createPrivateFolder(Paths::privateTempFolder()));
        for (int attempt = 0; attempt < 20; ++attempt) {
            writeFile(lastCrashReportPath(), "first");
            const QString name = moveLastCrashReportForUpload();
            QVERIFY(!name.isEmpty());
            QVERIFY(QFile::remove(name));
            QVERIFY(QDir().mkpath(name));
            writeFile(name + QStringLiteral("/inside"), "left over");
            writeFile(lastCrashReportPath(), "second");
            const QString moved = moveLastCrashReportForUpload();
            QVERIFY2(!moved.isEmpty(), "the report did not replace the folder");
            if (moved != name) {
                // The clock passed a second between the two; try again.
                QDir(name).removeRecursively();
                QFile::remove(moved);
                continue;
            }
            QVERIFY(QFileInfo(moved).isFile());
            QCOMPARE(readAll(moved), QByteArray("second"));
            QVERIFY(!QFile::exists(lastCrashReportPath()));
            return;
        }
        QFAIL("no two moves within one second");
    }

    // The crash-time date, made without ICU, must match ICU's "YYYY-MM-dd.HH.mm.ss".
    void crashDateMatchesFormatter_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("when");
        for (const char* locale : {"en_US", "de_DE"}) {
            const int thisYear = QDate::currentDate().year();
            for (int year = thisYear; year <= thisYear + 7; ++year) {
                for (int day = -4; day <= 5; ++day) {
                    const QDateTime when = QDateTime(QDate(year, 1, 1), QTime(10, 0, 7), QTimeZone::utc()).addDays(day);
                    QTest::addRow("%s %s", locale, qPrintable(when.toString(Qt::ISODate))) << QString::fromLatin1(locale) << when;
                }
                // Around the spring and autumn clock changes.
                for (const QDate d : {QDate(year, 3, 29), QDate(year, 3, 30), QDate(year, 10, 25), QDate(year, 10, 26)}) {
                    for (int hour : {0, 1, 2, 3}) {
                        const QDateTime when(d, QTime(hour, 30, 0), QTimeZone::utc());
                        QTest::addRow("%s %s", locale, qPrintable(when.toString(Qt::ISODate))) << QString::fromLatin1(locale) << when;
                    }
                }
            }
        }
    }

    void crashDateMatchesFormatter()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, when);
        PZDateFormat::setLocaleForTesting(locale);
        prepareCrashReportTexts();
        char text[64];
        formatCrashFileDate(when.toSecsSinceEpoch(), text, sizeof text);
        QCOMPARE(QString::fromLatin1(text), PZDateFormat::formatPattern(when, QStringLiteral("YYYY-MM-dd.HH.mm.ss")));
    }

    void cleanupTestCase()
    {
        PZDateFormat::setLocaleForTesting(QString());
    }
};

QTEST_GUILESS_MAIN(tst_PZCrashReport)
#include "tst_PZCrashReport.moc"
