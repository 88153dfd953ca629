// Process start of ravelo until the SDK's first user state, signed out and
// restored from the cached session, until the status item is shown, and the
// idle memory of a signed-in run (the test tracer reports the lines).
#include "Helpers/Utilities/PZProductIdentity.h"
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/ServiceProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> service;
    QString appPath;
};

Fixture* g_fixture = nullptr;

class Quiet : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32 s) override { state = s; }
    qint32 state = 0;
};

QProcessEnvironment environment(const QString& home, const QString& trace)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("RAVELO_SERVICE_URL", g_fixture->service->baseURL());
    env.insert("RAVELO_TEST_TRACER_OUT", trace);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

void runUntil(benchmark::State& state, const QString& home, const char* needle)
{
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = home + "/trace.txt";
    for (auto _ : state) {
        QFile::remove(trace);
        QProcess app;
        app.setProcessEnvironment(environment(home, trace));
        app.start(g_fixture->appPath, {});
        bool seen = false;
        for (int i = 0; i < 10000 && !seen; ++i) {
            QFile file(trace);
            if (file.open(QIODevice::ReadOnly))
                seen = file.readAll().contains(needle);
            if (!seen)
                QThread::usleep(500);
        }
        state.PauseTiming();
        if (!seen)
            state.SkipWithError("the state line never came");
        app.kill();
        app.waitForFinished();
        state.ResumeTiming();
    }
}

void BM_StartToSignedOut(benchmark::State& state)
{
    runUntil(state, g_fixture->dir.path() + "/fresh", "state = 0");
}

// Signs in once on the cached home, as an earlier run would have.
bool ensureCachedSession(const QString& home)
{
    static bool signedIn = false;
    if (signedIn)
        return true;
    qputenv("RAVELO_SERVICE_URL", g_fixture->service->baseURL().toUtf8());
    Quiet delegate;
    const QString folder = home + "/.local/share/Ravelo/User";
    QDir().mkpath(folder);
    RiZevadoRED sdk(sdkAppName(), folder, &delegate);
    UserRegisterLoginModelDelegate none;
    UserRegisterLoginModel login(&none);
    login.loginUserWithEmail("demo@ravelo.test", g_fixture->service->demoPassword());
    QElapsedTimer timer;
    timer.start();
    while (delegate.state != 2 && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    login.cleanup();
    sdk.cleanup();
    signedIn = delegate.state == 2;
    return signedIn;
}

QString cachedHome()
{
    return g_fixture->dir.path() + "/cached";
}

void BM_StartToRestoredSignedIn(benchmark::State& state)
{
    if (!ensureCachedSession(cachedHome()))
        return state.SkipWithError("sign-in failed");
    runUntil(state, cachedHome(), "state = 2");
}

void BM_StartToStatusItemShownRestored(benchmark::State& state)
{
    if (!ensureCachedSession(cachedHome()))
        return state.SkipWithError("sign-in failed");
    runUntil(state, cachedHome(), "status item shown");
}

qint64 residentKilobytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Resident memory of a signed-in run once it has settled, before any web window.
void BM_IdleMemorySignedIn(benchmark::State& state)
{
    const QString home = cachedHome();
    if (!ensureCachedSession(home))
        return state.SkipWithError("sign-in failed");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = home + "/trace.txt";
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        QFile::remove(trace);
        QProcess app;
        app.setProcessEnvironment(environment(home, trace));
        app.start(g_fixture->appPath, {});
        bool seen = false;
        for (int i = 0; i < 1000 && !seen; ++i) {
            QFile file(trace);
            if (file.open(QIODevice::ReadOnly))
                seen = file.readAll().contains("state = 2");
            if (!seen)
                QThread::msleep(10);
        }
        QThread::sleep(2);
        const qint64 kb = residentKilobytes(app.processId());
        app.kill();
        app.waitForFinished();
        if (!seen || kb < 0)
            return state.SkipWithError("the signed-in run never settled");
        total += double(kb);
        ++runs;
    }
    state.counters["rss_MB"] = runs ? total / runs / 1024.0 : 0;
}

}  // namespace

BENCHMARK(BM_StartToSignedOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToRestoredSignedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToStatusItemShownRestored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_IdleMemorySignedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Fixture fixture;
    g_fixture = &fixture;
    fixture.service = std::make_unique<ServiceProcess>(fixture.dir.path() + "/service");
    if (!fixture.service->start())
        return 1;
    fixture.appPath = fixture.dir.path() + "/bin/ravelo";
    QDir().mkpath(fixture.dir.path() + "/bin");
    QFile::copy(RAVELO_APP_PATH, fixture.appPath);
    QFile::copy(TRACER_PATH, fixture.dir.path() + "/bin/plztracer.bundle");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
