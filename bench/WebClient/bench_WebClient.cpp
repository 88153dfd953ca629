// Resident memory of the process with no web window (the web engine not yet
// loaded) and with one web window showing the service's web client.
#include "Support/ServiceProcess.h"
#include "WebClient/PZWebContentManager.h"
#include "WebClient/PZWebContentWindowController.h"
#include "WebClient/PZWebEngineProfile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

double residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::unique_ptr<PZWebContentManager> g_manager;

void BM_ResidentWithoutWebWindow(benchmark::State& state)
{
    for (auto _ : state)
        settle(200);
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["engine_loaded"] = PZWebEngineProfile::isLoaded() ? 1 : 0;
}

void BM_ResidentWithOneWebWindow(benchmark::State& state)
{
    g_manager->openTimeline();
    PZWebContentWindowController* window = g_manager->workWindowControllers().value(0);
    bool loaded = false;
    if (window)
        QObject::connect(window, &PZWebContentWindowController::pageLoadFinished, [&loaded](bool) { loaded = true; });
    QElapsedTimer t;
    t.start();
    while (!loaded && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (auto _ : state)
        settle(1000);
    state.counters["rss_MB"] = residentMegabytes();
    state.counters["page_loaded"] = loaded ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_ResidentWithoutWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentWithOneWebWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QApplication app(argc, argv);
    ServiceProcess service(home.filePath(QStringLiteral("service")));
    if (!service.start())
        return 1;
    qputenv("RAVELO_SERVICE_URL", service.baseURL().toUtf8());
    g_manager = std::make_unique<PZWebContentManager>();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_manager->closeAllWindow();
    g_manager.reset();
    settle(100);
    return 0;
}
