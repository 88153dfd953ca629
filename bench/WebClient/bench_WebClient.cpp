// Resident memory of a process with the web client linked in: signed out and
// idle with no web window (the engine and GL not yet loaded), the same when
// the engine's start-up hook is left to make its GL context at once, and with
// one web window showing the service's web client, with ten windows opened
// and closed one after another (after the first close and after the tenth:
// the process, the process with the engine's helpers, and how many helpers
// are left); and the application itself, signed out and idle. Each figure
// comes from a fresh process, so one measurement never carries another's
// pages, and each is printed at the end beside the floor (a minimal Qt tray
// program, bench_floor_tray) measured in the same run.
#include "Modules/PZWebEngineGraphics.h"
#include "Platform/NotificationCenter.h"
#include "Support/ServiceProcess.h"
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

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const char kMeasureEnv[] = "RAVELO_BENCH_MEASURE";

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

long residentKilobytesOf(const QString& pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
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

// The processes whose parent is `pid`, and theirs.
QStringList descendants(const QString& pid)
{
    QStringList found;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : all) {
        bool number = false;
        entry.toLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.value(1) == pid.toLatin1())
            found << entry << descendants(entry);
    }
    return found;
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
        for (int cycle = 0; cycle < 10; ++cycle) {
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
            if (cycle == 0) {
                firstClose = residentKilobytes();
                firstTree = treeKilobytes(&firstHelpers);
            }
        }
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

void runChild(benchmark::State& state, const char* mode)
{
    QMap<QString, double> figures;
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment env = childEnvironment();
        env.insert(QString::fromLatin1(kMeasureEnv), QString::fromLatin1(mode));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(60000) || child.exitCode() != 0)
            return state.SkipWithError("the measuring process failed");
        const QByteArray out = child.readAllStandardOutput();
        for (const QByteArray& line : child.readAllStandardError().split('\n'))
            if (line.startsWith("after ten closes"))
                std::printf("%s\n", line.constData());
        const qsizetype at = out.indexOf("rss_kB=");
        if (at < 0)
            return state.SkipWithError("the measuring process printed no figures");
        for (const QByteArray& pair : out.mid(at).trimmed().split(' ')) {
            const QList<QByteArray> kv = pair.split('=');
            if (kv.size() == 2)
                figures[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
    }
    g_figures[mode] = figures;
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

void printBesideFloor(const char* what, const std::string& bench, const char* figure)
{
    const double floor = g_figures["floor"].value(QStringLiteral("rss_kB")) / 1024.0;
    const auto found = g_figures.find(bench);
    if (found == g_figures.end() || floor <= 0 || !found->second.contains(QString::fromLatin1(figure)))
        return;
    const double value = found->second.value(QString::fromLatin1(figure)) / 1024.0;
    std::printf("%-58s %7.1f MB  floor %6.1f MB  ratio %5.2f\n", what, value, floor, value / floor);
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

}  // namespace

BENCHMARK(BM_FloorResident)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithoutWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithoutWebWindowEagerGL)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithOneWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAndCloseTenWebWindows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AppResidentSignedOut)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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

    std::printf("\nBeside the minimal tray program of this run (resident memory):\n");
    printBesideFloor("web client linked, no web window", "idle", "rss_kB");
    printBesideFloor("web client linked, no web window, GL made at once", "eager", "rss_kB");
    printBesideFloor("one web window: the process", "window", "rss_kB");
    printBesideFloor("one web window: with the engine's helpers", "window", "tree_kB");
    printBesideFloor("after the first window closed: the process", "cycles", "first_close_kB");
    printBesideFloor("after the first window closed: with the helpers", "cycles", "first_tree_kB");
    printBesideFloor("after ten windows opened and closed: the process", "cycles", "rss_kB");
    printBesideFloor("after ten windows opened and closed: with the helpers", "cycles", "tree_kB");
    printBesideFloor("after ten windows opened and closed: pages the process wrote", "cycles", "anon_kB");
    printBesideFloor("the application, signed out", "app", "rss_kB");
    const QMap<QString, double> cycles = g_figures["cycles"];
    std::printf("engine helpers left after the first close: %d, after the tenth: %d\n",
                int(cycles.value(QStringLiteral("first_helpers"))), int(cycles.value(QStringLiteral("helpers"))));
    return 0;
}
