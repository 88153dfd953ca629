/*
 * Runs shell commands and privileged launches as real child processes, with a script named pkexec
 * placed first on PATH to receive the launches. A privileged test installs that script through
 * installFakeAgent, launches, then looks at m_log to learn what arrived or whether anything ran.
 * Script, log and marker file share one temporary directory that lives as long as the test object.
 * initTestCase has to save PATH before a test changes it, because cleanup puts that value back and
 * removes the log after each test.
 */
#include "Helpers/Categories/TaskPrivilegedTask.h"
#include "Helpers/Utilities/ShellTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_ShellTask : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_log;
    QByteArray m_path;

    // A stand-in for pkexec that records its arguments, one a line.
    void installFakeAgent(int exitCode, const QByteArray& ending = {})
    {
        const QString agent = m_dir.filePath(QStringLiteral("pkexec"));
        QFile file(agent);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The arguments go to a .tmp file that is then renamed, so a reader waiting for the log to
        // exist can't catch it half written. The ending runs after the rename and before the exit
        // line, so it can delay or kill the script without losing the log.
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + QFile::encodeName(m_log)
                   + ".tmp\"\nmv \"" + QFile::encodeName(m_log) + ".tmp\" \"" + QFile::encodeName(m_log) + "\"\n" + ending
                   + "exit " + QByteArray::number(exitCode) + "\n");
        // Closing flushes the script and gives up the write handle; Linux refuses to execute a
        // file that is still open for writing.
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // Builds on the saved PATH, not the current one, so repeated calls don't pile up entries,
        // and sh can still find mv and sleep.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    }

    QStringList recordedArguments()
    {
        QFile file(m_log);
        // Waits at most 100 times 50 ms, five seconds; after that the open fails and the empty
        // list makes the caller's comparison fail.
        for (int i = 0; i < 100 && !file.exists(); ++i)
            QTest::qWait(50);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Skipping empty parts drops the piece after the last newline, but would also hide an
        // empty argument.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        m_log = m_dir.filePath(QStringLiteral("args.log"));
        m_path = qgetenv("PATH");
    }

    void cleanup()
    {
        qputenv("PATH", m_path);
        QFile::remove(m_log);
    }

    void synchronousOutputInOrder()
    {
        QCOMPARE(ShellTask::executeShellCommandSynchronously(QStringLiteral("echo out; echo err 1>&2; echo out2")),
                 QStringLiteral("out\nerr\nout2\n"));
        // cat reads its input to the end, so this returns only if the command isn't left waiting
        // for input.
        QCOMPARE(ShellTask::executeShellCommandSynchronously(QStringLiteral("cat")), QStringLiteral(""));
        // The octal escapes are the bytes 0xFF and 0xFE, which UTF-8 never contains; the answer is
        // a null string, not replacement characters.
        QVERIFY(ShellTask::executeShellCommandSynchronously(QStringLiteral("printf '\\377\\376'")).isNull());
    }

    void asynchronousReturnsAtOnce()
    {
        const QString marker = m_dir.filePath(QStringLiteral("async"));
        // The marker appears 0.2 seconds later, so a call that waited for the command would fail
        // the next check.
        ShellTask::executeShellCommandAsynchronously(QStringLiteral("sleep 0.2; touch '") + marker + u'\'');
        QVERIFY(!QFile::exists(marker));
        QTRY_VERIFY(QFile::exists(marker));
    }

    void privilegedLaunch()
    {
        installFakeAgent(0);
        QVERIFY(TaskPrivilegedTask::launchWithRootPrivilege(QStringLiteral("/usr/bin/install"),
                                                            {QStringLiteral("-d"), QStringLiteral("/opt/x y")}));
        // The path with a space has to come back as one line, which shows that it wasn't split on
        // the way.
        QCOMPARE(recordedArguments(), (QStringList{QStringLiteral("/usr/bin/install"), QStringLiteral("-d"), QStringLiteral("/opt/x y")}));
    }

    // The answer waits for the privileged program: a cancelled or refused
    // password dialog, a program that failed, or a launch that died, answers NO.
    void privilegedLaunchAnswersHowItEnded_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("ending");
        QTest::addColumn<bool>("answer");
        QTest::newRow("ran") << 0 << QByteArray() << true;
        QTest::newRow("ran, its own failure") << 1 << QByteArray() << false;
        // 126 and 127 are statuses pkexec gives for itself; 125 lies just below them and has to
        // count as failure too.
        QTest::newRow("ran, failed with a high status") << 125 << QByteArray() << false;
        QTest::newRow("dialog dismissed") << 126 << QByteArray() << false;
        QTest::newRow("not authorized") << 127 << QByteArray() << false;
        QTest::newRow("slow to answer") << 126 << QByteArray("sleep 0.5\n") << false;
        // $$ is the script's own process, so it dies by signal and never reaches its exit 0; the
        // answer can't rest on the exit code alone.
        QTest::newRow("crashed") << 0 << QByteArray("kill -KILL $$\n") << false;
    }

    void privilegedLaunchAnswersHowItEnded()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, ending);
        QFETCH(bool, answer);
        installFakeAgent(exitCode, ending);
        QCOMPARE(TaskPrivilegedTask::launchWithRootPrivilege(QStringLiteral("/bin/true"), {}), answer);
        // It has ended by the time the answer comes.
        QVERIFY(QFile::exists(m_log));
    }

    void privilegedLaunchWithoutArguments()
    {
        installFakeAgent(0);
        QVERIFY(TaskPrivilegedTask::launchWithRootPrivilege(QStringLiteral("/bin/true"), {}));
        QCOMPARE(recordedArguments(), QStringList{QStringLiteral("/bin/true")});
    }

    // An argument that cannot be converted refuses the launch instead of cutting the list there.
    void unconvertibleArgumentRefuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("arguments");
        // The bad argument sits in the middle on purpose: a list cut there would still run as
        // "/bin/rm -rf".
        QTest::newRow("middle argument") << QStringLiteral("/bin/rm") << QStringList{QStringLiteral("-rf"), QStringLiteral("/tmp/\u00e9"), QStringLiteral("--")};
        QTest::newRow("launch path") << QStringLiteral("/opt/\u00e9/run") << QStringList{};
    }

    void unconvertibleArgumentRefuses()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, arguments);
        installFakeAgent(0);
        QVERIFY(!TaskPrivilegedTask::launchWithRootPrivilege(path, arguments));
        // Gives a script started by mistake time to write its log before the log's absence is
        // taken as proof.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(m_log));
    }

    void noAgent()
    {
        // Nothing creates this directory, so the search for pkexec finds nothing and the launch
        // has to answer false.
        qputenv("PATH", QFile::encodeName(m_dir.filePath(QStringLiteral("empty"))));
        QVERIFY(!TaskPrivilegedTask::launchWithRootPrivilege(QStringLiteral("/bin/true"), {}));
    }
};

QTEST_GUILESS_MAIN(tst_ShellTask)
#include "tst_ShellTask.moc"
