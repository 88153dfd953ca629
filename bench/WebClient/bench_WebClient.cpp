// Resident memory of a process with the web client linked in: signed out and
// idle with no web window (the engine and GL not yet loaded), the same when
// the engine's start-up hook is left to make its GL context at once, and with
// one web window showing the service's web client; and the application
// itself, signed out and idle. Each figure comes from a fresh process, so one
// measurement never carries another's pages.
#include "Platform/NotificationCenter.h"
#include "Support/ServiceProcess.h"
#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebEngineGraphics.h"
#include "WebClient/PZWebEngineProfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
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
    settle(1500);
    std::printf("rss_kB=%ld engine=%d gl=%d page=%d\n", residentKilobytes(), PZWebEngineProfile::isLoaded() ? 1 : 0,
                mapped("_dri.so") ? 1 : 0, loaded ? 1 : 0);
    std::fflush(stdout);
    manager->closeAllWindow();
    manager.reset();
    settle(100);
    return 0;
}

std::unique_ptr<ServiceProcess> g_service;
QString g_home;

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
        const qsizetype at = out.indexOf("rss_kB=");
        if (at < 0)
            return state.SkipWithError("the measuring process printed no figures");
        for (const QByteArray& pair : out.mid(at).trimmed().split(' ')) {
            const QList<QByteArray> kv = pair.split('=');
            if (kv.size() == 2)
                figures[QString::fromLatin1(kv[0])] = kv[1].toDouble();
        }
    }
    state.counters["rss_MB"] = figures.value(QStringLiteral("rss_kB")) / 1024.0;
    state.counters["engine_loaded"] = figures.value(QStringLiteral("engine"));
    state.counters["gl_driver_loaded"] = figures.value(QStringLiteral("gl"));
    state.counters["page_loaded"] = figures.value(QStringLiteral("page"));
}

QByteArray procFile(qint64 pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The application with no session: its sign-in window, no web window.
void BM_AppResidentSignedOut(benchmark::State& state)
{
    double kb = -1;
    bool gl = false;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(childEnvironment());
        app.start(QStringLiteral(RAVELO_APP_PATH), {});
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
        return state.SkipWithError("no figures of the application");
    state.counters["rss_MB"] = kb / 1024.0;
    state.counters["gl_driver_loaded"] = gl ? 1 : 0;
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

BENCHMARK(BM_ResidentWithoutWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithoutWebWindowEagerGL)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResidentWithOneWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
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
    return 0;
}
