// Resident memory of a process with the web client linked in: signed out and
// idle with no web window (the engine and GL not yet loaded), the same when
// the engine's start-up hook is left to make its GL context at once, and with
// one web window showing the service's web client, with ten windows opened
// and closed one after another (after the first close and after the tenth:
// the process, the process with the engine's helpers, and how many helpers
// are left), both as the program draws (in software) and through Qt Quick's
// GL back end; the memory of each process by mapping from its smaps at each
// point; and the application itself, signed out and idle. Each figure
// comes from a fresh process, so one measurement never carries another's
// pages, and each is printed at the end beside the floor (a minimal Qt tray
// program, bench_floor_tray) measured in the same run. Last, the program
// itself, signed in, both ways it can hold its web windows (in a child, the
// web host, or in its own process): its tree (the program with every process
// under it) with the timeline's window, and after that window closed, beside
// the program alone while signed in with its window in the child (the
// signed-in idle figure: that process holds no web engine).
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/NotificationCenter.h"
#include "Support/AppProcess.h"
#include "Support/ProcessTree.h"
#include "Support/ServiceProcess.h"
#include "Support/WindowClose.h"
#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebEngineProfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <QDirIterator>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {
using ProcessTree::descendants;
using ProcessTree::residentKilobytesOf;

const char kMeasureEnv[] = "RAVELO_BENCH_MEASURE";
constexpr int kCycles = 10;

// RAVELO_BENCH_CYCLES runs more cycles, to see where the growth levels off.
int cycleCount()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("RAVELO_BENCH_CYCLES", &ok);
    return ok && asked > 0 ? asked : kCycles;
}

long residentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

bool mapped(const char* fragment)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(fragment) != std::string::npos)
            return true;
    return false;
}

// Of this process's resident memory, the kilobytes of anonymous pages (what
// it wrote), and the files whose pages hold most of the rest.
long anonymousKilobytes(QString* biggestFiles)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    long anonymous = 0;
    QMap<QString, long> byFile;
    QString current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words.value(0).contains('-'))
            current = words.size() >= 6 ? QString::fromLocal8Bit(words.value(5)) : QString();
        else if (line.startsWith("Anonymous:"))
            anonymous += words.value(1).toLong();
        else if (line.startsWith("Rss:") && current.startsWith(u'/'))
            byFile[current.section(u'/', -1)] += words.value(1).toLong();
    }
    QList<QPair<long, QString>> files;
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it)
        files.append({it.value(), it.key()});
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList top;
    for (const auto& file : files.mid(0, 4))
        top << QStringLiteral("%1:%2MB").arg(file.second).arg(file.first / 1024);
    *biggestFiles = top.join(u',');
    return anonymous;
}

// A process's memory by mapping, from its smaps: resident, proportional and
// private dirty (what it wrote) kilobytes for each file or kind of anonymous
// memory, the biggest first. One line: "total ... | name rss/pss/dirty ...".
QString smapsBreakdown(const QString& pid, int shown = 8)
{
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return QString();
    struct Figures {
        long rss = 0, pss = 0, dirty = 0;
    };
    QMap<QString, Figures> byName;
    Figures total;
    QString current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words.value(0).contains('-') && !line.endsWith(':')) {
            const QString name = words.size() >= 6 ? QString::fromLocal8Bit(words.value(5)) : QString();
            current = name.isEmpty() ? QStringLiteral("[anon]") : name.startsWith(u'/') ? name.section(u'/', -1)
                                                                                        : name;
            continue;
        }
        const long kb = words.value(1).toLong();
        Figures& f = byName[current];
        if (line.startsWith("Rss:")) {
            f.rss += kb;
            total.rss += kb;
        } else if (line.startsWith("Pss:")) {
            f.pss += kb;
            total.pss += kb;
        } else if (line.startsWith("Private_Dirty:")) {
            f.dirty += kb;
            total.dirty += kb;
        }
    }
    QList<QPair<QString, Figures>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.key(), it.value()});
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.rss > b.second.rss; });
    QStringList parts;
    for (const auto& entry : sorted.mid(0, shown))
        parts << QStringLiteral("%1 %2/%3/%4").arg(entry.first).arg(entry.second.rss / 1024.0, 0, 'f', 1).arg(entry.second.pss / 1024.0, 0, 'f', 1).arg(entry.second.dirty / 1024.0, 0, 'f', 1);
    return QStringLiteral("rss/pss/dirty MB total %1/%2/%3 | %4")
        .arg(total.rss / 1024.0, 0, 'f', 1)
        .arg(total.pss / 1024.0, 0, 'f', 1)
        .arg(total.dirty / 1024.0, 0, 'f', 1)
        .arg(parts.join(QStringLiteral(", ")));
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString commandOf(const QString& pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    QString type;
    for (const QByteArray& arg : args)
        if (arg.startsWith("--type="))
            type = QString::fromLatin1(arg.mid(7));
    return type.isEmpty() ? QString::fromLocal8Bit(args.value(0)).section(u'/', -1) : type;
}

// The breakdown of this process and of each helper, on stderr, for the summary.
void printBreakdown(const char* point)
{
    std::fprintf(stderr, "smaps %s: process: %s\n", point, qPrintable(smapsBreakdown(QStringLiteral("self"))));
    for (const QString& child : descendants(QString::number(::getpid())))
        std::fprintf(stderr, "smaps %s: helper %s (%s): %s\n", point, qPrintable(child), qPrintable(commandOf(child)),
                     qPrintable(smapsBreakdown(child, 4)));
}

// The process with every helper it started.
long treeKilobytes(int* helpers)
{
    const QString self = QString::number(::getpid());
    const QStringList children = descendants(self);
    *helpers = int(children.size());
    long total = residentKilobytes();
    for (const QString& child : children)
        total += residentKilobytesOf(child);
    return total;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The measuring child: prints one line of figures and leaves.
int measure(int argc, char** argv, const QByteArray& mode)
{
    if (mode != "eager")
        PZWebEngineGraphics::deferUntilFirstWebPage();
    QApplication app(argc, argv);
    NotificationCenter center;
    auto manager = std::make_unique<PZWebContentManager>(&center);
    bool loaded = false;
    if (mode == "window") {
        manager->openTimeline();
        if (PZWebContentWindowController* window = manager->workWindowControllers().value(0))
            QObject::connect(window, &PZWebContentWindowController::pageLoadFinished, [&loaded](bool ok) { loaded = ok; });
        QElapsedTimer t;
        t.start();
        while (!loaded && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (mode == "cycles") {
        long firstClose = 0, firstTree = 0;
        int firstHelpers = 0, pages = 0;
        for (int cycle = 0, cycles = cycleCount(); cycle < cycles; ++cycle) {
            bool done = false;
            manager->openTimeline();
            if (PZWebContentWindowController* window = manager->workWindowControllers().value(0))
                QObject::connect(window, &PZWebContentWindowController::pageLoadFinished, [&done](bool ok) { done = ok; });
            QElapsedTimer t;
            t.start();
            while (!done && t.elapsed() < 20000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pages += done ? 1 : 0;
            manager->closeAllWindow();
            // The profile goes once the pages are gone; the trim comes two seconds later.
            settle(3000);
            // Each close, to tell growth that goes on from a level reached once.
            QString unused;
            // What the allocator holds for live blocks, against what it keeps free.
            const struct mallinfo2 heap = ::mallinfo2();
            std::fprintf(stderr,
                         "smaps close %d: rss %.1f MB, anonymous %.1f MB, allocated %.2f MB, free in the heap %.2f MB, threads %d\n",
                         cycle + 1, residentKilobytes() / 1024.0, anonymousKilobytes(&unused) / 1024.0,
                         (heap.uordblks + heap.hblkhd) / 1048576.0, heap.fordblks / 1048576.0, threadCount());
            if (cycle == 0) {
                printBreakdown("after the first close");
                firstClose = residentKilobytes();
                firstTree = treeKilobytes(&firstHelpers);
            }
        }
        printBreakdown("after ten closes");
        int helpers = 0;
        const long tree = treeKilobytes(&helpers);
        QString files;
        const long anonymous = anonymousKilobytes(&files);
        std::fprintf(stderr, "after ten closes: anonymous %ld kB; the files holding most: %s\n", anonymous,
                     qPrintable(files));
        std::printf("anon_kB=%ld rss_kB=%ld first_close_kB=%ld tree_kB=%ld first_tree_kB=%ld helpers=%d first_helpers=%d engine=%d "
                    "page=%d\n",
                    anonymous, residentKilobytes(), firstClose, tree, firstTree, helpers, firstHelpers,
                    PZWebEngineProfile::isLoaded() ? 1 : 0, pages);
        std::fflush(stdout);
        manager.reset();
        settle(100);
        return 0;
    }
    settle(1500);
    printBreakdown(mode == "window" ? "one web window" : mode == "eager" ? "no web window, GL made at once"
                                                                         : "before the first web window");
    int helpers = 0;
    const long tree = treeKilobytes(&helpers);
    std::printf("rss_kB=%ld tree_kB=%ld helpers=%d engine=%d gl=%d page=%d\n", residentKilobytes(), tree, helpers,
                PZWebEngineProfile::isLoaded() ? 1 : 0, mapped("_dri.so") ? 1 : 0, loaded ? 1 : 0);
    std::fflush(stdout);
    manager->closeAllWindow();
    manager.reset();
    settle(100);
    return 0;
}

std::unique_ptr<ServiceProcess> g_service;
QString g_home;
// The figures of each benchmark, by name, for the summary.
std::map<std::string, QMap<QString, double>> g_figures;

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), g_home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), g_home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), g_home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), g_home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_home + QStringLiteral("/run"));
    env.insert(QStringLiteral("RAVELO_SERVICE_URL"), g_service->baseURL());
    return env;
}

// `figure` names the run in the summary; a run through GL asks Qt Quick for
// its GL back end, as a user could, in place of the software drawing.
void runChild(benchmark::State& state, const char* mode, const char* figure = nullptr, bool throughGL = false)
{
    QMap<QString, double> figures;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = childEnvironment();
        env.insert(QString::fromLatin1(kMeasureEnv), QString::fromLatin1(mode));
        if (throughGL)
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("rhi"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(30000 + 6000 * cycleCount()) || child.exitCode() != 0)
            return state.SkipWithError("the measuring process failed");
        const QByteArray out = child.readAllStandardOutput();
        for (const QByteArray& line : child.readAllStandardError().split('\n'))
            if (line.startsWith("after ten closes") || line.startsWith("smaps "))
                std::printf("%s%s\n", throughGL ? "[GL] " : "", line.constData());
        const qsizetype at = out.indexOf("rss_kB=");
        if (at < 0)
            return state.SkipWithError("the measuring process printed no figures");
        for (const QByteArray& pair : out.mid(at).trimmed().split(' ')) {
            const QList<QByteArray> kv = pair.split('=');
            if (kv.size() == 2)
                figures[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
    }
    g_figures[figure ? figure : mode] = figures;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const QString key = it.key();
        const bool kilobytes = key.endsWith(QLatin1String("_kB"));
        const QString name = kilobytes ? key.left(key.size() - 3) + QStringLiteral("_MB") : key;
        state.counters[name.toStdString()] = kilobytes ? it.value() / 1024.0 : it.value();
    }
}

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The application with no session: its sign-in window, no web window.
void residentOfProgram(benchmark::State& state, const std::string& figure, const QString& program)
{
    double kb = -1;
    bool gl = false;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(childEnvironment());
        app.start(program, {});
        if (!app.waitForStarted(10000))
            return state.SkipWithError("the application did not start");
        QThread::sleep(5);
        for (const QByteArray& line : procFile(app.processId(), "status").split('\n'))
            if (line.startsWith("VmRSS:"))
                kb = line.mid(6).trimmed().split(' ').value(0).toDouble();
        gl = procFile(app.processId(), "maps").contains("_dri.so");
        app.kill();
        app.waitForFinished();
    }
    if (kb < 0)
        return state.SkipWithError("no figures of the program");
    g_figures[figure][QStringLiteral("rss_kB")] = kb;
    state.counters["rss_MB"] = kb / 1024.0;
    state.counters["gl_driver_loaded"] = gl ? 1 : 0;
}

void BM_AppResidentSignedOut(benchmark::State& state)
{
    residentOfProgram(state, "app", QStringLiteral(RAVELO_APP_PATH));
}

void BM_FloorResident(benchmark::State& state)
{
    residentOfProgram(state, "floor", QStringLiteral(FLOOR_PATH));
}

void BM_OpenAndCloseTenWebWindows(benchmark::State& state)
{
    runChild(state, "cycles");
}

void printBesideFloor(const std::string& what, const std::string& bench, const char* figure)
{
    const double floor = g_figures["floor"].value(QStringLiteral("rss_kB")) / 1024.0;
    const auto found = g_figures.find(bench);
    if (found == g_figures.end() || floor <= 0 || !found->second.contains(QString::fromLatin1(figure)))
        return;
    const double value = found->second.value(QString::fromLatin1(figure)) / 1024.0;
    std::printf("%-58s %7.1f MB  floor %6.1f MB  ratio %5.2f\n", what.c_str(), value, floor, value / floor);
}

void BM_ResidentWithoutWebWindow(benchmark::State& state)
{
    runChild(state, "idle");
}

void BM_ResidentWithoutWebWindowEagerGL(benchmark::State& state)
{
    runChild(state, "eager");
}

void BM_ResidentWithOneWebWindow(benchmark::State& state)
{
    runChild(state, "window");
}

void BM_ResidentWithOneWebWindowThroughGL(benchmark::State& state)
{
    runChild(state, "window", "window_gl", true);
}

void BM_OpenAndCloseTenWebWindowsThroughGL(benchmark::State& state)
{
    runChild(state, "cycles", "cycles_gl", true);
}

bool traceHolds(const AppProcess& app, const QString& needle)
{
    QFile file(app.traceFile());
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(needle);
}

// The program signed in (a restored session opens the timeline at the start),
// its web window in the web host or, with `inProcess`, in its own process.
void programWebWindow(benchmark::State& state, const std::string& figure, bool inProcess)
{
    QMap<QString, double> figures;
    for (auto _ : state) {
        // A folder of its own for each run: its trace starts empty.
        static int runs = 0;
        AppProcess app(g_home + QStringLiteral("/program-%1-%2").arg(QString::fromStdString(figure)).arg(++runs),
                       QStringLiteral(RAVELO_APP_PATH),
                       QStringLiteral(TRACER_PATH));
        if (!app.signInThroughSdk(g_service->baseURL(), QStringLiteral("demo@ravelo.test"), QStringLiteral("demo-pass-for-tests")))
            return state.SkipWithError("no session for the program");
        QProcessEnvironment env = app.environment(g_service->baseURL());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        if (inProcess)
            env.insert(QStringLiteral("RAVELO_WEB_IN_PROCESS"), QStringLiteral("1"));
        else
            env.remove(QStringLiteral("RAVELO_WEB_IN_PROCESS"));
        if (!app.start(env, {}, QProcess::SeparateChannels))
            return state.SkipWithError("the program did not start");
        const qint64 program = app.process().processId();
        if (app.waitForTrace(QStringLiteral("the web profile holds the application's session"), 60000).isEmpty())
            return state.SkipWithError("no web window opened");
        qint64 owner = program;
        if (!inProcess) {
            const QRegularExpression started(QStringLiteral("the web host started: pid (\\d+)"));
            owner = started.match(app.waitForTrace(QStringLiteral("the web host started"))).captured(1).toLongLong();
        }
        // The page draws and the engine's helpers settle.
        QThread::sleep(8);
        int processes = 0;
        figures[QStringLiteral("window_program_kB")] = residentKilobytesOf(QString::number(program));
        figures[QStringLiteral("window_tree_kB")] = ProcessTree::treeKilobytes(program, &processes);
        figures[QStringLiteral("window_processes")] = processes;
        const QString ended = inProcess ? QStringLiteral("the last web page is gone; the web profile is released")
                                        : QStringLiteral("the web host ends with its last window");
        // One close, as a user clicks the close button once.
        if (closeWindowsOf(owner) < 1)
            return state.SkipWithError("no web window to close");
        QElapsedTimer closing;
        closing.start();
        while (!traceHolds(app, ended) && closing.elapsed() < 30000)
            QThread::msleep(50);
        if (!traceHolds(app, ended))
            return state.SkipWithError("the web window did not go on one close");
        // The profile's release and the heap's trim that follows it, or the host's end.
        QThread::sleep(6);
        figures[QStringLiteral("closed_tree_kB")] = ProcessTree::treeKilobytes(program, &processes);
        figures[QStringLiteral("closed_processes")] = processes;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program));
        figures[QStringLiteral("closed_engine_mapped")] = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libQt6WebEngineCore.so") ? 1 : 0;
        app.stop();
    }
    g_figures[figure] = figures;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const QString key = it.key();
        const bool kilobytes = key.endsWith(QLatin1String("_kB"));
        state.counters[(kilobytes ? key.left(key.size() - 3) + QStringLiteral("_MB") : key).toStdString()]
            = kilobytes ? it.value() / 1024.0 : it.value();
    }
}

void BM_ProgramWebWindowInHost(benchmark::State& state)
{
    programWebWindow(state, "program_host", false);
}

void BM_ProgramWebWindowInProcess(benchmark::State& state)
{
    programWebWindow(state, "program_in_process", true);
}

// Beside the signed-in idle figure: the program alone while its window was in the host.
void printBesideSignedInIdle(const std::string& what, const std::string& bench, const char* figure)
{
    const double idle = g_figures["program_host"].value(QStringLiteral("window_program_kB")) / 1024.0;
    const auto found = g_figures.find(bench);
    if (found == g_figures.end() || idle <= 0 || !found->second.contains(QString::fromLatin1(figure)))
        return;
    const double value = found->second.value(QString::fromLatin1(figure)) / 1024.0;
    std::printf("%-58s %7.1f MB  signed-in idle %6.1f MB  ratio %5.2f  (%d processes)\n", what.c_str(), value, idle,
                value / idle,
                int(found->second.value(QString::fromLatin1(figure).startsWith(QLatin1String("closed")) ? QStringLiteral("closed_processes")
                                                                                                        : QStringLiteral("window_processes"))));
}

}  // namespace

BENCHMARK(BM_FloorResident)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithoutWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithoutWebWindowEagerGL)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithOneWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndCloseTenWebWindows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithOneWebWindowThroughGL)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndCloseTenWebWindowsThroughGL)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppResidentSignedOut)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramWebWindowInHost)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProgramWebWindowInProcess)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    const QByteArray mode = qgetenv(kMeasureEnv);
    if (!mode.isEmpty())
        return measure(argc, argv, mode);

    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    g_home = home.path();
    QDir().mkpath(g_home + QStringLiteral("/run"));
    QFile::setPermissions(g_home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PZWebEngineProfile::prepareEnvironment();
    g_service = std::make_unique<ServiceProcess>(home.filePath(QStringLiteral("service")));
    if (!g_service->start())
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_service.reset();

    // "after ten windows ...", or as many as RAVELO_BENCH_CYCLES asks for.
    const auto afterCycles = [](const char* what) {
        return "after " + (cycleCount() == kCycles ? std::string("ten") : std::to_string(cycleCount()))
            + " windows opened and closed: " + what;
    };
    std::printf("\nBeside the minimal tray program of this run (resident memory):\n");
    printBesideFloor("web client linked, no web window", "idle", "rss_kB");
    printBesideFloor("web client linked, no web window, GL made at once", "eager", "rss_kB");
    printBesideFloor("one web window: the process", "window", "rss_kB");
    printBesideFloor("one web window: with the engine's helpers", "window", "tree_kB");
    printBesideFloor("after the first window closed: the process", "cycles", "first_close_kB");
    printBesideFloor("after the first window closed: with the helpers", "cycles", "first_tree_kB");
    printBesideFloor(afterCycles("the process"), "cycles", "rss_kB");
    printBesideFloor(afterCycles("with the helpers"), "cycles", "tree_kB");
    printBesideFloor(afterCycles("pages the process wrote"), "cycles", "anon_kB");
    printBesideFloor("the application, signed out", "app", "rss_kB");
    std::printf("The same through GL (Qt Quick's GL back end asked for):\n");
    printBesideFloor("one web window: the process", "window_gl", "rss_kB");
    printBesideFloor("one web window: with the engine's helpers", "window_gl", "tree_kB");
    printBesideFloor("after the first window closed: the process", "cycles_gl", "first_close_kB");
    printBesideFloor(afterCycles("the process"), "cycles_gl", "rss_kB");
    printBesideFloor(afterCycles("with the helpers"), "cycles_gl", "tree_kB");
    printBesideFloor(afterCycles("pages the process wrote"), "cycles_gl", "anon_kB");
    std::printf("The program signed in, its timeline's window in the web host or in its own process (the tree: the program and every process under it):\n");
    printBesideSignedInIdle("web host: one web window, the tree", "program_host", "window_tree_kB");
    printBesideSignedInIdle("web host: after the last window closed, the tree", "program_host", "closed_tree_kB");
    printBesideSignedInIdle("in process: one web window, the tree", "program_in_process", "window_tree_kB");
    printBesideSignedInIdle("in process: after the last window closed, the tree", "program_in_process", "closed_tree_kB");
    std::printf("web engine mapped in the program after the close: web host %d, in process %d\n",
                int(g_figures["program_host"].value(QStringLiteral("closed_engine_mapped"))),
                int(g_figures["program_in_process"].value(QStringLiteral("closed_engine_mapped"))));
    const QMap<QString, double> cycles = g_figures["cycles"];
    std::printf("engine helpers left after the first close: %d, after the tenth: %d\n",
                int(cycles.value(QStringLiteral("first_helpers"))), int(cycles.value(QStringLiteral("helpers"))));
    return 0;
}
