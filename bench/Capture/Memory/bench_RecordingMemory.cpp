// What a recording leaves in the program, seen from outside: ravelo started as
// a user starts it (signed in from an earlier session, its own X server,
// accessibility bus, tray and sound server whose microphone is a tone), idle
// until it settles, then a recording made as a user makes it (the hot key,
// "Start Record", the toolbar's clock to --seconds, Stop) and saved into a
// binder through the save window, or with --cancel let go with Cancel. The
// program's resident and proportional memory (all, and the anonymous part)
// is read from /proc before the recording and again --after seconds after the
// save has landed, beside a minimal Qt program with a tray icon on the same
// desktop, read at the same times.
// RAVELO_BENCH_PROGRAM names another build of the program to measure.
//   bench_RecordingMemory [--seconds 37] [--after 30] [--cancel]
#include "Support/RoadFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int kWait = 60000;

struct Memory {
    double rss = -1;
    double pss = -1;
    double anonymous = -1;
    double pssAnonymous = -1;
    int threads = -1;
};

// The process's totals from its smaps_rollup, in MB.
Memory memoryOf(qint64 pid)
{
    Memory m;
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return m;
    m.threads = int(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        const double mb = fields.at(1).toDouble() / 1024.0;
        if (fields.at(0) == "Rss:")
            m.rss = mb;
        else if (fields.at(0) == "Pss:")
            m.pss = mb;
        else if (fields.at(0) == "Anonymous:")
            m.anonymous = mb;
        else if (fields.at(0) == "Pss_Anon:")
            m.pssAnonymous = mb;
    }
    return m;
}

// The process's threads by name, with how many of each.
QString threadsOf(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    QMap<QString, int> names;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            ++names[QString::fromUtf8(comm.readAll().trimmed())];
    }
    QStringList out;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        out << (it.value() > 1 ? QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()) : it.key());
    return QStringLiteral("%1 (%2)").arg(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()).arg(out.join(QStringLiteral(", ")));
}

// With RAVELO_BENCH_SMAPS_DIR set, what the process has mapped at `when`.
void dumpSmaps(qint64 pid, const QString& when)
{
    const QString folder = qEnvironmentVariable("RAVELO_BENCH_SMAPS_DIR");
    if (folder.isEmpty())
        return;
    QFile in(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile out(folder + QLatin1Char('/') + when + QStringLiteral(".smaps"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
}

void idle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

void print(const char* when, const Memory& ours, const Memory& floor)
{
    std::printf("%-34s ravelo RSS %6.1f MB  PSS %6.1f MB  anonymous %6.1f MB | Qt floor RSS %6.1f MB  PSS %6.1f MB  "
                "anonymous %6.1f MB\n",
                when, ours.rss, ours.pss, ours.anonymous, floor.rss, floor.pss, floor.anonymous);
    std::fflush(stdout);
}

class RecordingMemory : public RoadFixture {
public:
    int run(int seconds, int afterSeconds, bool cancel)
    {
        const QString password = QStringLiteral("demo-pass-memory");
        if (!startDesktop() || !addMicrophone() || !startService(password)) {
            std::fprintf(stderr, "no desktop, microphone or service\n");
            return 1;
        }
        // RAVELO_BENCH_PROGRAM names another build (its modules beside it), to set an earlier one beside this.
        m_app = std::make_unique<RoadProgram>(m_dir.filePath("app"),
                                              qEnvironmentVariable("RAVELO_BENCH_PROGRAM", QStringLiteral(RAVELO_APP_PATH)), TRACER_PATH);
        if (!m_app->signInThroughSdk(m_service->baseURL(), kDemoEmail, password)) {
            std::fprintf(stderr, "the sign-in failed\n");
            return 1;
        }
        {
            QSettings settings(m_app->settingsFile(), QSettings::IniFormat);
            settings.setValue("recordScreen", "Ctrl+Alt+R");
        }
        if (!m_app->start(m_service->baseURL()) || m_app->waitForTrace(QStringLiteral("state = 2"), kWait).isEmpty()) {
            std::fprintf(stderr, "ravelo did not sign in from its cached session\n");
            return 1;
        }
        // The floor on the same desktop, from the same environment.
        QProcess floor;
        floor.setProcessEnvironment(m_app->environment(m_service->baseURL()));
        floor.setStandardOutputFile(QProcess::nullDevice());
        floor.setStandardErrorFile(QProcess::nullDevice());
        floor.start(QStringLiteral(FLOOR_PATH), {});
        if (!floor.waitForStarted(10000)) {
            std::fprintf(stderr, "the floor did not start\n");
            return 1;
        }
        const qint64 pid = m_app->process().processId();
        // The timeline's web window opens with the signed-in start: a
        // window mapped after the shades would lie over them.
        const auto webDocument = [](const AccessibleNode& n) { return n.role == "web document"; };
        waitForScreen([&](const Screen& s) { return !find(s, webDocument).path.isEmpty(); }, kWait);
        idle(20000);
        const Memory before = memoryOf(pid);
        dumpSmaps(pid, QStringLiteral("before"));
        const Memory floorBefore = memoryOf(floor.processId());

        const QString comment = QStringLiteral("Memory after this one");
        if (!record(seconds) || !(cancel ? cancelSave() : save(comment))) {
            BenchStop(floor);
            return 1;
        }
        std::printf("recorded %d s, %s\n", seconds, cancel ? "let go with Cancel" : "saved into a binder");
        print("idle, before the recording", before, floorBefore);
        print("just after", memoryOf(pid), memoryOf(floor.processId()));
        idle(afterSeconds * 1000);
        const Memory after = memoryOf(pid);
        dumpSmaps(pid, QStringLiteral("after"));
        print(qPrintable(QStringLiteral("idle, %1 s after").arg(afterSeconds)), after, memoryOf(floor.processId()));
        std::printf("left by the recording: RSS %+.1f MB, PSS %+.1f MB, anonymous %+.1f MB\n", after.rss - before.rss,
                    after.pss - before.pss, after.anonymous - before.anonymous);
        std::printf("threads before %d, after: %s\n", before.threads, qPrintable(threadsOf(pid)));
        BenchStop(floor);
        m_app->stop();
        return 0;
    }

private:
    static void BenchStop(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }

    bool record(int seconds)
    {
        const auto startRecord = named("push button", "Start Record");
        Screen nodes;
        // The hot key is grabbed a moment after the start; a user presses it again.
        for (int attempt = 0; attempt < 5 && find(nodes, startRecord).path.isEmpty(); ++attempt) {
            m_driver.key("ctrl+alt+r");
            nodes = waitForScreen([&](const Screen& s) { return !find(s, startRecord).path.isEmpty(); }, 10000);
        }
        if (!clickWhenShown(startRecord, kWait)) {
            std::fprintf(stderr, "no Start Record\n");
            return false;
        }
        const auto clock = [](const AccessibleNode& n) { return n.name == "Duration"; };
        const Screen running = waitForScreen(
            [&](const Screen& s) {
                const AccessibleNode c = find(s, clock);
                return c.hasValue && c.value >= seconds;
            },
            seconds * 1000 + kWait);
        if (!find(running, clock).hasValue || find(running, clock).value < seconds) {
            std::fprintf(stderr, "the recording's clock never reached %d s\n", seconds);
            return false;
        }
        const auto stop = [](const AccessibleNode& n) {
            return n.role == "push button" && n.name == "Stop" && n.has(AccessibleNode::Enabled);
        };
        if (!clickWhenShown(stop, kWait)) {
            std::fprintf(stderr, "no Stop on the toolbar\n");
            return false;
        }
        const Screen shown = waitForScreen([](const Screen& s) { return !find(s, window("Save to Binder")).path.isEmpty(); }, kWait);
        if (find(shown, window("Save to Binder")).path.isEmpty()) {
            std::fprintf(stderr, "no save window\n");
            return false;
        }
        return true;
    }

    Screen inSaveWindow(const Screen& s) { return AccessibleTree::inWindow(s, find(s, window("Save to Binder")).window); }

    bool cancelSave()
    {
        if (!clickWhenShown(named("push button", "Cancel"), kWait))
            return false;
        waitForScreen([](const Screen& s) { return find(s, window("Save to Binder")).path.isEmpty(); }, kWait);
        return true;
    }

    bool save(const QString& comment)
    {
        Screen nodes = screen();
        const AccessibleNode field = find(inSaveWindow(nodes), [](const AccessibleNode& n) { return n.role == "text"; });
        if (field.path.isEmpty())
            return false;
        m_driver.click(field.extents.center());
        m_driver.type(comment);
        nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), [&](const AccessibleNode& n) { return n.text == comment; }).path.isEmpty(); }, 10000);
        m_driver.click(find(inSaveWindow(nodes), named("push button", "Continue")).extents.center());
        const QString binder = QStringLiteral("Design review");
        const auto row = [&](const AccessibleNode& n) { return n.name == binder && n.extents.isValid(); };
        nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), row).path.isEmpty(); }, kWait);
        if (find(inSaveWindow(nodes), row).path.isEmpty()) {
            std::fprintf(stderr, "the binder list has no %s\n", qPrintable(binder));
            return false;
        }
        m_driver.click(find(inSaveWindow(nodes), row).extents.center());
        nodes = waitForScreen([&](const Screen& s) { return !find(inSaveWindow(s), named("push button", "Save")).path.isEmpty(); }, kWait);
        m_driver.click(find(inSaveWindow(nodes), named("push button", "Save")).extents.center());
        QElapsedTimer waited;
        waited.start();
        while (uploadsWithComment(comment).isEmpty() && waited.elapsed() < 120000)
            idle(200);
        if (uploadsWithComment(comment).isEmpty()) {
            std::fprintf(stderr, "the movie never landed\n");
            return false;
        }
        // The upload's window goes once it has landed.
        idle(3000);
        return true;
    }
};
}  // namespace

int main(int argc, char** argv)
{
    int seconds = 37;
    int after = 30;
    bool cancel = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cancel"))
            cancel = true;
        else if (i + 1 < argc && !std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[++i]);
        else if (i + 1 < argc && !std::strcmp(argv[i], "--after"))
            after = std::atoi(argv[++i]);
    }
    QCoreApplication app(argc, argv);
    RecordingMemory bench;
    return bench.run(seconds, after, cancel);
}
