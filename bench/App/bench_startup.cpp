// Process start of ravelo until the SDK's first user state, signed out and
// restored from the cached session (the test tracer reports the state line).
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

void BM_StartToRestoredSignedIn(benchmark::State& state)
{
    const QString home = g_fixture->dir.path() + "/cached";
    static bool signedIn = false;
    if (!signedIn) {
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
        if (!signedIn) {
            state.SkipWithError("sign-in failed");
            return;
        }
    }
    runUntil(state, home, "state = 2");
}

}  // namespace

BENCHMARK(BM_StartToSignedOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToRestoredSignedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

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
