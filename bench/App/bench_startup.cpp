// Process start of ravelo until the SDK's first user state, signed out and
// restored from the cached session, until the status item is shown, until its
// icon is drawn in a real tray (the turn after the icon's first paint, as the
// trace reports it) and until the event loop's first turn; the idle memory of
// a signed-out and a signed-in run, with the timeline's web window open and
// with none ever opened (the test tracer reports the lines); and the idle
// memory after a sign-in through the sign-in window as a user does it (keys
// typed into it on the X display), no web window, beside the floor and the
// restored run measured on the display too. Each figure is printed at the end
// beside the same figure of a minimal Qt tray program (the floor,
// bench_floor_tray) measured in the same run, as a ratio of medians; the
// start figures take the program and the floor in turn.
#include "Helpers/Utilities/PZProductIdentity.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/StateOnlyApp.h"
#include "Support/ServiceProcess.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> service;
    QString appPath;
    // A copy without the web client's module: a cached session's start opens
    // no web window there, the signed-in program on its own.
    QString appWithoutWebPath;
    QString floorPath;
};

Fixture* g_fixture = nullptr;

// Every sample of each figure, by name, for the summary.
std::map<std::string, std::vector<double>> g_samples;
// The platform the program and the floor start on: offscreen has no tray, so
// the program shows its own small window where the floor shows nothing.
QString g_platform = QStringLiteral("offscreen");
bool g_trayHost = false;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QProcessEnvironment environment(const QString& home, const QString& trace)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("RAVELO_SERVICE_URL", g_fixture->service->baseURL());
    env.insert("RAVELO_TEST_TRACER_OUT", trace);
    env.insert("QT_QPA_PLATFORM", g_platform);
    return env;
}

// One start of the program until its trace shows `needle`; the time goes to
// `figure`. False when the line never came.
bool startOnce(const std::string& figure, const QString& home, const char* needle, const QString& program)
{
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = home + "/trace.txt";
    QFile::remove(trace);
    QProcess app;
    app.setProcessEnvironment(environment(home, trace));
    QElapsedTimer timer;
    timer.start();
    app.start(program.isEmpty() ? g_fixture->appPath : program, {});
    bool seen = false;
    for (int i = 0; i < 10000 && !seen; ++i) {
        QFile file(trace);
        if (file.open(QIODevice::ReadOnly))
            seen = file.readAll().contains(needle);
        if (!seen)
            QThread::usleep(500);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (seen)
        g_samples[figure].push_back(ms);
    // Through the quit path: a killed run can leave the settings lock behind.
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished();
    }
    return seen;
}

void runUntil(benchmark::State& state, const std::string& figure, const QString& home, const char* needle,
              const QString& program = QString())
{
    for (auto _ : state) {
        if (!startOnce(figure, home, needle, program))
            state.SkipWithError("the state line never came");
    }
}

// The program and the floor started in turn (which goes first alternates), so
// a change of the machine's load reaches both sides of the ratio alike.
void runBesideFloor(benchmark::State& state, const std::string& figure, const QString& home, const char* needle,
                    const std::string& floorFigure, const char* floorNeedle)
{
    bool floorFirst = false;
    for (auto _ : state) {
        const auto floor = [&] {
            return startOnce(floorFigure, g_fixture->dir.path() + "/floor", floorNeedle, g_fixture->floorPath);
        };
        const auto program = [&] { return startOnce(figure, home, needle, QString()); };
        const bool seen = floorFirst ? floor() && program() : program() && floor();
        floorFirst = !floorFirst;
        if (!seen)
            state.SkipWithError("the state line never came");
    }
}

void BM_StartToSignedOut(benchmark::State& state)
{
    runUntil(state, "signed out", g_fixture->dir.path() + "/fresh", "state = 0");
}

void BM_StartToStatusItemShownSignedOut(benchmark::State& state)
{
    runBesideFloor(state, "shown signed out", g_fixture->dir.path() + "/fresh", "status item shown", "floor shown",
                   "status item shown");
}

void BM_StartToEventLoopSignedOut(benchmark::State& state)
{
    runBesideFloor(state, "loop signed out", g_fixture->dir.path() + "/fresh", "event loop running", "floor loop",
                   "event loop running");
}

// Both into a real tray (the X server's tray host), the way a desktop shows them.
void BM_StartToStatusItemShownInTray(benchmark::State& state)
{
    if (!g_trayHost) {
        state.SkipWithError("no tray host on this display");
        return;
    }
    g_platform = QStringLiteral("xcb");
    runBesideFloor(state, "shown in tray", g_fixture->dir.path() + "/fresh", "status item shown", "floor shown in tray",
                   "status item shown");
    g_platform = QStringLiteral("offscreen");
}

// Both into a real tray until the icon is drawn: the figure the user sees.
void BM_StartToStatusItemPaintedInTray(benchmark::State& state)
{
    if (!g_trayHost) {
        state.SkipWithError("no tray host on this display");
        return;
    }
    g_platform = QStringLiteral("xcb");
    runBesideFloor(state, "painted in tray", g_fixture->dir.path() + "/fresh", "status item painted",
                   "floor painted in tray", "status item painted");
    g_platform = QStringLiteral("offscreen");
}

// A tray host on the display the bench runs on, when there is one and the
// tray program is installed; true once it owns the tray.
bool startTrayHost(QProcess& trayer)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    trayer.setStandardOutputFile(QProcess::nullDevice());
    trayer.setStandardErrorFile(QProcess::nullDevice());
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200")});
    bool owned = false;
    if (trayer.waitForStarted(5000)) {
        const Atom selection = XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False);
        QElapsedTimer waited;
        waited.start();
        while (!(owned = XGetSelectionOwner(dpy, selection) != None) && waited.elapsed() < 10000
               && trayer.state() == QProcess::Running)
            QThread::msleep(20);
    }
    XCloseDisplay(dpy);
    return owned;
}

// Signs in once on the cached home, as an earlier run would have.
bool ensureCachedSession(const QString& home)
{
    static bool signedIn = false;
    if (signedIn)
        return true;
    qputenv("RAVELO_SERVICE_URL", g_fixture->service->baseURL().toUtf8());
    StateOnlyApp delegate;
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
    runUntil(state, "restored", cachedHome(), "state = 2");
}

void BM_StartToStatusItemShownRestored(benchmark::State& state)
{
    if (!ensureCachedSession(cachedHome()))
        return state.SkipWithError("sign-in failed");
    runBesideFloor(state, "shown restored", cachedHome(), "status item shown", "floor shown", "status item shown");
}

// With RAVELO_BENCH_SMAPS_DIR set, what the process has mapped at a figure's
// point goes into that folder, to see what a figure is made of.
void dumpSmaps(qint64 pid, const std::string& figure)
{
    const QString folder = qEnvironmentVariable("RAVELO_BENCH_SMAPS_DIR");
    if (folder.isEmpty())
        return;
    QFile in(QStringLiteral("/proc/%1/smaps").arg(pid));
    QFile out(folder + "/" + QString::fromStdString(figure).replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-")) + ".smaps");
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(in.readAll());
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

// Resident memory of a run once it has settled (two seconds after `needle`).
void idleMemory(benchmark::State& state, const std::string& figure, const QString& home, const char* needle,
                const QString& program = QString())
{
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = home + "/trace.txt";
    for (auto _ : state) {
        QFile::remove(trace);
        QProcess app;
        app.setProcessEnvironment(environment(home, trace));
        app.start(program.isEmpty() ? g_fixture->appPath : program, {});
        bool seen = false;
        for (int i = 0; i < 1000 && !seen; ++i) {
            QFile file(trace);
            if (file.open(QIODevice::ReadOnly))
                seen = file.readAll().contains(needle);
            if (!seen)
                QThread::msleep(10);
        }
        QThread::sleep(2);
        const qint64 kb = residentKilobytes(app.processId());
        dumpSmaps(app.processId(), figure);
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished();
        }
        if (!seen || kb < 0)
            return state.SkipWithError("the run never settled");
        g_samples[figure].push_back(double(kb) / 1024.0);
    }
    state.counters["rss_MB"] = median(g_samples[figure]);
}

// Signed in from the cached session, which opens the timeline's web window at
// once: the program's own process with that window open (bench_WebClient
// measures what stays once web windows close).
void BM_IdleMemorySignedIn(benchmark::State& state)
{
    if (!ensureCachedSession(cachedHome()))
        return state.SkipWithError("sign-in failed");
    idleMemory(state, "rss signed in", cachedHome(), "state = 2");
}

// Signed in from the cached session, with no web window ever opened (the copy
// has no web client module to open the timeline's window with).
void BM_IdleMemorySignedInWithoutWebWindow(benchmark::State& state)
{
    if (!ensureCachedSession(cachedHome()))
        return state.SkipWithError("sign-in failed");
    idleMemory(state, "rss signed in, no web window", cachedHome(), "state = 2", g_fixture->appWithoutWebPath);
}

QByteArray xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        return {};
    return tool.readAllStandardOutput();
}

// Whether `id` is a dialog: the sign-in window is one, the status item's
// icon (in a tray or in its own small window) is not.
bool isDialog(Display* dpy, Window id)
{
    const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
    const Atom dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, id, type, 0, 32, False, XA_ATOM, &actualType, &format, &count, &after, &data) == Success
        && data && actualType == XA_ATOM && format == 32) {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + count, dialog) != atoms + count;
    }
    if (data)
        XFree(data);
    return found;
}

// The process's sign-in window once it is mapped; empty before. "state = 0"
// is traced before the window is built, when the icon may be the only window
// of the process on the screen: focused and typed into, it takes the keys.
QString signInWindowOf(qint64 pid)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return {};
    // A window gone since the search is no sign-in window, not the bench's end.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    QString found;
    const QByteArray ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    for (const QByteArray& id : ids.split('\n')) {
        bool ok = false;
        const Window window = Window(id.trimmed().toULong(&ok));
        if (ok && isDialog(dpy, window)) {
            found = QString::fromLatin1(id.trimmed());
            break;
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    XCloseDisplay(dpy);
    return found;
}

// Signed out at the start, signed in through the sign-in window as a user
// does it (the keys typed into the window on the X display), no web window
// (the copy without the web client's module); the resident memory two
// seconds after the signed-in state.
void BM_IdleMemorySignedInThroughWindow(benchmark::State& state)
{
    const QString home = g_fixture->dir.path() + "/window";
    g_platform = QStringLiteral("xcb");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = home + "/trace.txt";
    auto traced = [&](const char* needle) {
        QFile file(trace);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
    };
    for (auto _ : state) {
        // Signed out again: no session cached from the run before.
        QDir(home + "/.local/share/Ravelo").removeRecursively();
        QFile::remove(trace);
        QProcess app;
        app.setProcessEnvironment(environment(home, trace));
        app.start(g_fixture->appWithoutWebPath, {});
        QElapsedTimer waited;
        waited.start();
        QString window;
        while (waited.elapsed() < 20000 && (!traced("state = 0") || (window = signInWindowOf(app.processId())).isEmpty()))
            QThread::msleep(50);
        bool signedIn = false;
        if (!window.isEmpty()) {
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), QStringLiteral("demo@ravelo.test")});
            xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), g_fixture->service->demoPassword()});
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            while (waited.elapsed() < 40000 && !(signedIn = traced("state = 2")))
                QThread::msleep(20);
        }
        qint64 kb = -1;
        if (signedIn) {
            QThread::sleep(2);
            kb = residentKilobytes(app.processId());
            dumpSmaps(app.processId(), "rss signed in through the window");
        }
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished();
        }
        if (kb < 0) {
            g_platform = QStringLiteral("offscreen");
            return state.SkipWithError("the sign-in through the window did not finish");
        }
        g_samples["rss signed in through the window"].push_back(double(kb) / 1024.0);
    }
    g_platform = QStringLiteral("offscreen");
    state.counters["rss_MB"] = median(g_samples["rss signed in through the window"]);
}

void BM_IdleMemorySignedOut(benchmark::State& state)
{
    idleMemory(state, "rss signed out", g_fixture->dir.path() + "/fresh", "state = 0");
}

void BM_FloorIdleMemory(benchmark::State& state)
{
    idleMemory(state, "rss floor", g_fixture->dir.path() + "/floor", "event loop running", g_fixture->floorPath);
}

// The same two on the X display, as the run signed in through the window is.
void BM_FloorIdleMemoryOnDisplay(benchmark::State& state)
{
    g_platform = QStringLiteral("xcb");
    idleMemory(state, "rss floor on display", g_fixture->dir.path() + "/floor", "event loop running", g_fixture->floorPath);
    g_platform = QStringLiteral("offscreen");
}

void BM_IdleMemoryRestoredOnDisplay(benchmark::State& state)
{
    if (!ensureCachedSession(cachedHome()))
        return state.SkipWithError("sign-in failed");
    g_platform = QStringLiteral("xcb");
    idleMemory(state, "rss restored on display, no web window", cachedHome(), "state = 2", g_fixture->appWithoutWebPath);
    g_platform = QStringLiteral("offscreen");
}

void printBesideFloor(const char* what, const std::string& figure, const std::string& floor, const char* unit)
{
    const auto found = g_samples.find(figure);
    const auto base = g_samples.find(floor);
    if (found == g_samples.end() || base == g_samples.end())
        return;
    const double value = median(found->second);
    const double reference = median(base->second);
    std::printf("%-48s %8.1f %s  floor %8.1f %s  ratio %5.2f\n", what, value, unit, reference, unit,
                reference > 0 ? value / reference : 0.0);
}

}  // namespace

BENCHMARK(BM_StartToSignedOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToStatusItemShownSignedOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToStatusItemShownInTray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToStatusItemPaintedInTray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToEventLoopSignedOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToRestoredSignedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartToStatusItemShownRestored)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FloorIdleMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleMemorySignedOut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleMemorySignedIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleMemorySignedInWithoutWebWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FloorIdleMemoryOnDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleMemoryRestoredOnDisplay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IdleMemorySignedInThroughWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    // The modules beside the copy, as the build keeps them beside the program.
    const QDir built = QFileInfo(QStringLiteral(RAVELO_APP_PATH)).absoluteDir();
    for (const QString& module : built.entryList({QStringLiteral("ravelo-*.so")}, QDir::Files))
        QFile::copy(built.filePath(module), fixture.dir.path() + "/bin/" + module);
    fixture.appWithoutWebPath = fixture.dir.path() + "/bin-without-web/ravelo";
    QDir().mkpath(fixture.dir.path() + "/bin-without-web");
    QFile::copy(RAVELO_APP_PATH, fixture.appWithoutWebPath);
    QFile::copy(TRACER_PATH, fixture.dir.path() + "/bin-without-web/plztracer.bundle");
    for (const QString& module : built.entryList({QStringLiteral("ravelo-*.so")}, QDir::Files)) {
        if (module != QLatin1String("ravelo-webclient.so"))
            QFile::copy(built.filePath(module), fixture.dir.path() + "/bin-without-web/" + module);
    }
    fixture.floorPath = QStringLiteral(FLOOR_PATH);
    qunsetenv("RAVELO_MODULE_PATH");

    QProcess trayer;
    g_trayHost = startTrayHost(trayer);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nMedians beside the minimal tray program of this run:\n");
    printBesideFloor("start to status item shown, signed out", "shown signed out", "floor shown", "ms");
    printBesideFloor("start to the icon shown in a tray, signed out", "shown in tray", "floor shown in tray", "ms");
    printBesideFloor("start to the icon drawn in a tray, signed out", "painted in tray", "floor painted in tray", "ms");
    printBesideFloor("start to status item shown, cached session", "shown restored", "floor shown", "ms");
    printBesideFloor("start to the event loop's first turn, signed out", "loop signed out", "floor loop", "ms");
    // The whole start, which the floor has no part of: beside its first turn.
    printBesideFloor("start to the signed-out state", "signed out", "floor loop", "ms");
    printBesideFloor("start to the signed-in state, cached session", "restored", "floor loop", "ms");
    printBesideFloor("idle RSS, signed out", "rss signed out", "rss floor", "MB");
    printBesideFloor("idle RSS, signed in (its timeline window open)", "rss signed in", "rss floor", "MB");
    printBesideFloor("idle RSS, signed in, no web window ever opened", "rss signed in, no web window", "rss floor",
                     "MB");
    printBesideFloor("idle RSS on the display, restored session, no web window", "rss restored on display, no web window",
                     "rss floor on display", "MB");
    printBesideFloor("idle RSS on the display, signed in through the sign-in window, no web window",
                     "rss signed in through the window", "rss floor on display", "MB");
    trayer.terminate();
    trayer.waitForFinished(3000);
    return 0;
}
