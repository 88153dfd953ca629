// A burst of "ravelo --action clipScreen" launches at once, as a key binding
// with key repeat makes them: however many there are, one program runs, and
// every launch either hands its action to it or is it.
#include "Support/AppProcess.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {
// Nothing listens there: the program runs signed out.
const QString kNoService = QStringLiteral("http://127.0.0.1:9");
// This text and the next are searched for word for word in the traces, so they have to match what
// the program writes there.
const QString kHandedOver = QStringLiteral("a launch handed over the action clipScreen");
const QString kStarted = QStringLiteral("event loop running");
// In milliseconds. It is an upper limit for slow machines; the waits that use it end as soon as
// their condition holds.
constexpr int kWait = 120000;

// A file that can't be opened counts as 0 matches, so a trace can be polled before the program has
// created it.
int countIn(const QString& path, const QString& needle)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(file.readAll()).count(needle)) : 0;
}

// Launches of the program at once, each with its own process, not waited for one by one.
class Burst {
public:
    // A failed check returns from the test early, so whatever still runs is killed and reaped
    // here. A pid stays in m_running until it is reaped, and the system doesn't reuse it before
    // then, so the signal reaches the right process.
    ~Burst()
    {
        for (const auto& [pid, status] : m_running) {
            (void)status;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Starts "count" copies one right after another without waiting for any, which is what makes
    // them compete. False means that one couldn't be started; those before it are already recorded
    // and still get cleaned up.
    bool launch(const QString& exe, const QStringList& args, const QProcessEnvironment& env, const QString& output, int count)
    {
        // These byte arrays own the text, and envp only points into them. The list is therefore
        // filled completely before pointers are taken, and it has to live until the last spawn;
        // argText and argv work the same way.
        std::vector<QByteArray> envText;
        for (const QString& entry : env.toStringList())
            envText.push_back(entry.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& entry : envText)
            envp.push_back(entry.data());
        // posix_spawn finds the end of the environment, and of the arguments below, by a null
        // pointer.
        envp.push_back(nullptr);
        // The program's path doubles as argv[0]. posix_spawn doesn't search PATH, so it has to be
        // a path and not a bare name.
        std::vector<QByteArray> argText{QFile::encodeName(exe)};
        for (const QString& arg : args)
            argText.push_back(arg.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& arg : argText)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const QByteArray outputPath = QFile::encodeName(output);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Each child opens the shared file itself and would start writing at offset 0. O_APPEND
        // moves each write to the end, so the launches don't overwrite one another's messages.
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        // File actions run in the order they were added, so error output joins standard output
        // only after that has been pointed at the file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        bool all = true;
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
                all = false;
                break;
            }
            m_running.emplace(pid, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
        return all;
    }

    // Reaps what has ended until at most `left` run, or the time is up.
    void waitUntilRunning(int left, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (int(m_running.size()) > left && timer.elapsed() < timeoutMs) {
            int status = 0;
            // WNOHANG returns at once when no child has ended, so the loop gets back to its time
            // limit instead of blocking on a launch that hangs.
            const pid_t pid = ::waitpid(-1, &status, WNOHANG);
            if (pid > 0) {
                // A launch killed by a signal is recorded as 128 plus the signal's number, as
                // shells do: SIGTERM (15) gives 143. A crash therefore can't be mistaken for exit
                // code 0.
                m_exitCodes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
                m_running.erase(pid);
            } else {
                QThread::msleep(20);
            }
        }
    }

    int running() const { return int(m_running.size()); }
    pid_t anyRunning() const { return m_running.empty() ? 0 : m_running.begin()->first; }
    // How many ended with each exit code.
    std::map<int, int> exitCodes() const
    {
        std::map<int, int> codes;
        for (int code : m_exitCodes)
            ++codes[code];
        return codes;
    }

    // Asks politely first. Whatever hasn't ended within 20 seconds stays in m_running and is
    // killed by the destructor.
    void stopAll()
    {
        for (const auto& [pid, status] : m_running)
            ::kill(pid, SIGTERM);
        waitUntilRunning(0, 20000);
    }

private:
    std::map<pid_t, int> m_running;
    std::vector<int> m_exitCodes;
};

QString describe(const std::map<int, int>& codes)
{
    // For example, {0: 119, 1: 1} reads "119 x exit 0, 1 x exit 1".
    QStringList parts;
    for (const auto& [code, count] : codes)
        parts << QStringLiteral("%1 x exit %2").arg(count).arg(code);
    return parts.join(QStringLiteral(", "));
}
}  // namespace

// The tests look at three things: exit codes, the trace of the running program, and a separate
// trace shared by the launches. Keeping the two traces apart shows whether an action was handed
// over or a launch became a program of its own.
class tst_ActionBurst : public QObject {
    Q_OBJECT
private slots:
    // A launch is one action or one URL: anything else is an error, told on
    // its error output, and hands nothing to the running program.
    void aLaunchThatIsNotOneActionIsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("an unknown action") << QStringList{"--action", "makeCoffee"};
        // Action names are matched with their case: "clipscreen" is not "clipScreen".
        QTest::newRow("a name in another case") << QStringList{"--action", "clipscreen"};
        QTest::newRow("no name") << QStringList{"--action"};
        // The second line spells out an action by itself. Passed on unchecked, such a URL could be
        // read as two requests, so the launch has to be refused as a whole.
        QTest::newRow("a URL with a second line") << QStringList{"x://a\naction clipScreen"};
        QTest::newRow("a URL with a second line after a return") << QStringList{"x://a\r\naction clipScreen"};
    }
    void aLaunchThatIsNotOneActionIsRefused()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AppProcess app(dir.filePath(QStringLiteral("app")), RAVELO_APP_PATH, TRACER_PATH);
        const QProcessEnvironment env = app.environment(kNoService);
        QVERIFY(app.start(env));
        // The program has to be up before the bad launch starts; otherwise that launch would find
        // nothing to hand anything to, and the test would prove little.
        QVERIFY(!app.waitForTrace(kStarted, kWait).isEmpty());
        QProcessEnvironment launchEnv = env;
        // Only the trace file changes; the rest of the environment stays that of the running
        // program.
        launchEnv.insert(QStringLiteral("RAVELO_TEST_TRACER_OUT"), dir.filePath(QStringLiteral("launches.txt")));
        const QString exe = dir.filePath(QStringLiteral("app/bin/ravelo"));

        QProcess refused;
        refused.setProcessEnvironment(launchEnv);
        refused.start(exe, args);
        QVERIFY(refused.waitForFinished(kWait));
        // Checked before the exit code, because a crash would also leave a code other than 0 and
        // look like a refusal.
        QCOMPARE(refused.exitStatus(), QProcess::NormalExit);
        QVERIFY2(refused.exitCode() != 0, "the launch was taken as one");
        QVERIFY(!refused.readAllStandardError().trimmed().isEmpty());

        // A good launch after it is the only action handed over.
        QProcess good;
        good.setProcessEnvironment(launchEnv);
        good.start(exe, {QStringLiteral("--action"), QStringLiteral("clipScreen")});
        QVERIFY(good.waitForFinished(kWait));
        QCOMPARE(good.exitCode(), 0);
        QVERIFY(!app.waitForTrace(kHandedOver, kWait).isEmpty());
        // waitForTrace is content with a first match. The exact count shows that the refused
        // launch, which had ended before the good one began, handed nothing over.
        QCOMPARE(countIn(app.traceFile(), kHandedOver), 1);
        QCOMPARE(app.process().state(), QProcess::Running);
    }

    void oneProgramRunsWhateverTheBurst_data()
    {
        QTest::addColumn<int>("launches");
        QTest::addColumn<bool>("runningFirst");
        // The running program's main thread held up that long as the burst comes (a long copy).
        QTest::addColumn<int>("busyMs");
        QTest::newRow("120 beside a running program") << 120 << true << 0;
        QTest::newRow("120 beside a program busy for 4 s") << 120 << true << 4000;
        QTest::newRow("300 beside a program busy for 4 s") << 300 << true << 4000;
        QTest::newRow("300 with none running") << 300 << false << 0;
    }

    void oneProgramRunsWhateverTheBurst()
    {
        QFETCH(int, launches);
        QFETCH(bool, runningFirst);
        QFETCH(int, busyMs);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        AppProcess app(dir.filePath(QStringLiteral("app")), RAVELO_APP_PATH, TRACER_PATH);
        const QProcessEnvironment env = app.environment(kNoService);
        if (runningFirst) {
            QVERIFY(app.start(env));
            QVERIFY(!app.waitForTrace(kStarted, kWait).isEmpty());
        }
        // The launches' own traces: a whole program started by one says so there.
        QProcessEnvironment launchEnv = env;
        const QString launchTrace = dir.filePath(QStringLiteral("launches.txt"));
        launchEnv.insert(QStringLiteral("RAVELO_TEST_TRACER_OUT"), launchTrace);
        const QString exe = dir.filePath(QStringLiteral("app/bin/ravelo"));
        const QString output = dir.filePath(QStringLiteral("output.txt"));

        Burst burst;
        // SIGSTOP freezes the whole program, so it can answer no launch until SIGCONT. The
        // launches have to wait it out without giving up or starting a program of their own.
        if (busyMs > 0)
            QCOMPARE(::kill(pid_t(app.process().processId()), SIGSTOP), 0);
        QVERIFY(burst.launch(exe, {QStringLiteral("--action"), QStringLiteral("clipScreen")}, launchEnv, output, launches));
        if (busyMs > 0) {
            QThread::msleep(busyMs);
            QCOMPARE(::kill(pid_t(app.process().processId()), SIGCONT), 0);
        }
        // With no program running, one launch of the burst becomes the program and stays. Of 300
        // launches, 1 keeps running and 299 hand over and leave.
        const int staying = runningFirst ? 0 : 1;
        burst.waitUntilRunning(staying, kWait);
        QFile launchOutput(output);
        // Read before the checks so that a failure can quote what the launches said, cut to 2000
        // bytes to keep the message readable.
        const QByteArray said = launchOutput.open(QIODevice::ReadOnly) ? launchOutput.readAll().left(2000) : QByteArray();
        // Equality catches both failures: launches that still hang when the time is up, and a
        // burst after which no program is left.
        QVERIFY2(burst.running() == staying,
                 qPrintable(QStringLiteral("%1 launches still run, %2 expected; they said: %3")
                                .arg(burst.running())
                                .arg(staying)
                                .arg(QString::fromLocal8Bit(said))));

        // The program that runs: the one started first, or the one launch that is it.
        const QString programTrace = runningFirst ? app.traceFile() : launchTrace;
        const int handedOver = runningFirst ? launches : launches - 1;
        QElapsedTimer timer;
        timer.start();
        // A launch may exit before the program has written its trace line, so the count is polled.
        // The loop stops once enough lines are there; the exact comparison below also catches one
        // too many.
        while (countIn(programTrace, kHandedOver) < handedOver && timer.elapsed() < kWait)
            QThread::msleep(50);

        // Counts the launches that got as far as a running event loop, including one that started
        // as a second program and quit again.
        QCOMPARE(countIn(launchTrace, kStarted), staying);
        const std::map<int, int> codes = burst.exitCodes();
        // The whole map is compared, so a single launch with another exit code fails the test. For
        // 300 launches with none running before, it has to be exactly {0: 299}.
        QVERIFY2(codes == (std::map<int, int>{{0, launches - staying}}),
                 qPrintable(describe(codes) + QStringLiteral("; they said: ") + QString::fromLocal8Bit(said)));
        QCOMPARE(countIn(programTrace, kHandedOver), handedOver);
        if (runningFirst)
            QCOMPARE(app.process().state(), QProcess::Running);

        // The program keeps its socket: the next launch is handed to it too.
        Burst after;
        // A separate Burst keeps this launch's exit code out of the counts taken above.
        QVERIFY(after.launch(exe, {QStringLiteral("--action"), QStringLiteral("clipScreen")}, launchEnv, output, 1));
        after.waitUntilRunning(0, kWait);
        QCOMPARE(after.exitCodes(), (std::map<int, int>{{0, 1}}));
        timer.restart();
        while (countIn(programTrace, kHandedOver) < handedOver + 1 && timer.elapsed() < kWait)
            QThread::msleep(50);
        QCOMPARE(countIn(programTrace, kHandedOver), handedOver + 1);
        // Ends the launch that became the program, which no AppProcess looks after. If the program
        // was started first, the burst is empty by now and this returns at once.
        burst.stopAll();
    }
};

QTEST_GUILESS_MAIN(tst_ActionBurst)
#include "tst_ActionBurst.moc"
