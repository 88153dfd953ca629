// The screen clip as the user meets it, seen from outside the program: ravelo
// started as a user starts it (its own copy with its modules, a home signed in
// through the local service), on a private 4K X server with no compositor.
// The clip hot key is pressed through XTest on a connection of the bench's
// own, and the time runs until a pixel of the screen away from the selection
// shows the shade's dimmed picture: the shade window mapped and painted, read
// back from the server's framebuffer. Escape ends each clip, and the pixel is
// watched until the screen shows the desktop again. The program's first frame
// may be the X server's own (the screen dimmed in place), before its picture
// has come over and its own paint drawn the selection: the time until the
// selection's frame shows on the screen, when the shade is interactive, is
// printed too.
//
// Figures: the first clip after the program has been idle (--idle seconds,
// 30 by default, --rounds times) and clip after clip a second apart (--warm
// clips), each beside two floors of the same run: bench_floor_clip_copy, a
// plain X program that on its global key copies the screen into a server
// pixmap and shows it in a window dimmed with the selection's frame drawn,
// nothing kept between keys and no picture fetched (what a shade costs the X
// server alone: the floor both budgets are measured against), and
// bench_floor_clip, a minimal Qt program that grabs the screen as plain Qt
// does and shows a new full-screen window painting it dimmed. The program and
// the floors idle at the same time and are timed one after the other, which
// goes first turning with each round, each on a 4K X server of its own, so
// that what one lets go of in the server does not feed or starve another.
// --load N runs stress-ng with N CPU workers and one memory worker beside
// them, on the cores the bench itself may use. Beside the figures: the page
// faults the X server took between the hot key and the dimmed shade, which
// fresh memory of the server's costs (a screen's copy is eight thousand pages).
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/ScreenCapture/PrivateXServer.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/StateOnlyApp.h"
#include "Support/ServiceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
// Far from the selection in the middle and its hint.
constexpr int kProbeX = 40;
constexpr int kProbeY = kHeight - 40;
constexpr unsigned long kDesktop = 0x808080;
// A band across the top edge of the selection the shade starts with (800 x 450
// in the middle), where its frame, handles and hint are drawn.
constexpr int kSelectionBandX = (kWidth - 800) / 2 - 20;
constexpr int kSelectionBandY = (kHeight - 450) / 2 - 20;
constexpr int kSelectionBandWidth = 800 + 40;
constexpr int kSelectionBandHeight = 40;
constexpr int kTimeoutMs = 10000;

// The screen of the clip being timed, and its server.
Display* g_dpy = nullptr;
pid_t g_server = -1;

// Each program clips on an X server of its own: they share no server memory,
// so none meets the others' frees.
struct PrivateScreen {
    std::unique_ptr<PrivateXServer> server;
    Display* dpy = nullptr;
};

bool openScreen(PrivateScreen& screen)
{
    screen.server = std::make_unique<PrivateXServer>(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24");
    if (screen.server->display().empty())
        return false;
    screen.dpy = XOpenDisplay(screen.server->display().c_str());
    if (!screen.dpy)
        return false;
    XSetWindowBackground(screen.dpy, DefaultRootWindow(screen.dpy), kDesktop);
    XClearWindow(screen.dpy, DefaultRootWindow(screen.dpy));
    XSync(screen.dpy, False);
    return true;
}

void use(const PrivateScreen& screen)
{
    g_dpy = screen.dpy;
    g_server = screen.server->pid();
}
std::map<std::string, std::vector<double>> g_samples;

unsigned long probe()
{
    XImage* image = XGetImage(g_dpy, DefaultRootWindow(g_dpy), kProbeX, kProbeY, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
}

// Black paint of half alpha over `pixel`, as the shade and the floor dim.
// The minor page faults the process has taken so far, -1 when unknown.
long minorFaults(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !file.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command's closing parenthesis: state, then minflt as the eighth.
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 7 ? fields.at(7).toLong() : -1;
}

bool isDimmedFrom(unsigned long pixel, unsigned long from)
{
    for (int shift : {0, 8, 16}) {
        const int got = int((pixel >> shift) & 0xff);
        const int want = int((from >> shift) & 0xff) / 2;
        if (std::abs(got - want) > 2)
            return false;
    }
    return true;
}

bool waitForPixel(const std::function<bool(unsigned long)>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs) {
        if (condition(probe()))
            return true;
        QThread::usleep(200);
    }
    return false;
}

// Whether any pixel of the selection's band is neither the desktop `from` nor
// it dimmed: something the program drew itself.
bool selectionDrawn(unsigned long from)
{
    XImage* image = XGetImage(g_dpy, DefaultRootWindow(g_dpy), kSelectionBandX, kSelectionBandY, kSelectionBandWidth,
                              kSelectionBandHeight, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool drawn = false;
    for (int y = 0; !drawn && y < kSelectionBandHeight; ++y) {
        for (int x = 0; !drawn && x < kSelectionBandWidth; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
            drawn = pixel != from && !isDimmedFrom(pixel, from);
        }
    }
    XDestroyImage(image);
    return drawn;
}

bool waitForSelection(unsigned long from)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs) {
        if (selectionDrawn(from))
            return true;
        QThread::usleep(200);
    }
    return false;
}

void pressKey(KeySym key, bool withModifiers)
{
    std::vector<KeyCode> codes;
    if (withModifiers)
        codes = {XKeysymToKeycode(g_dpy, XK_Control_L), XKeysymToKeycode(g_dpy, XK_Alt_L)};
    codes.push_back(XKeysymToKeycode(g_dpy, key));
    for (KeyCode code : codes)
        XTestFakeKeyEvent(g_dpy, code, True, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(g_dpy, *it, False, 0);
    XFlush(g_dpy);
}

// One clip: the hot key until the shade shows, then Escape until the desktop
// shows again. The time goes to `figure`, and with `interactive` the time
// until the selection is drawn to `figure` + " interactive"; false when any
// never came.
bool timeClip(const std::string& figure, KeySym hotKey, bool interactive = false)
{
    const unsigned long before = probe();
    const auto start = std::chrono::steady_clock::now();
    const auto since = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const long faultsBefore = minorFaults(g_server);
    pressKey(hotKey, true);
    if (!waitForPixel([before](unsigned long pixel) { return isDimmedFrom(pixel, before); }))
        return false;
    g_samples[figure].push_back(since());
    const long faultsAfter = minorFaults(g_server);
    if (faultsBefore >= 0 && faultsAfter >= 0)
        g_samples[figure + " server faults"].push_back(double(faultsAfter - faultsBefore));
    if (interactive) {
        if (!waitForSelection(before))
            return false;
        g_samples[figure + " interactive"].push_back(since());
    }
    pressKey(XK_Escape, false);
    return waitForPixel([before](unsigned long pixel) { return pixel == before; });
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

bool traced(const QString& trace, const char* needle)
{
    QFile file(trace);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

// Signs in on `home` through the SDK, as an earlier run of the program would have.
bool signIn(ServiceProcess& service, const QString& home)
{
    qputenv("RAVELO_SERVICE_URL", service.baseURL().toUtf8());
    StateOnlyApp delegate;
    const QString folder = home + "/.local/share/Ravelo/User";
    QDir().mkpath(folder);
    RiZevadoRED sdk(sdkAppName(), folder, &delegate);
    UserRegisterLoginModelDelegate none;
    UserRegisterLoginModel login(&none);
    login.loginUserWithEmail("demo@ravelo.test", service.demoPassword());
    QElapsedTimer timer;
    timer.start();
    while (delegate.state != 2 && timer.elapsed() < kTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    login.cleanup();
    sdk.cleanup();
    return delegate.state == 2;
}

// The program as installed: a folder with it, the tracer and its modules (the
// web client's left out: the timeline's window would lie over the screen).
// RAVELO_BENCH_PROGRAM names another build of it (with its modules beside),
// to set an earlier build beside this one.
QString installProgram(const QString& folder)
{
    QDir().mkpath(folder);
    const QString program = folder + "/ravelo";
    const QString source = qEnvironmentVariable("RAVELO_BENCH_PROGRAM", QStringLiteral(RAVELO_APP_PATH));
    QFile::copy(source, program);
    QFile::copy(TRACER_PATH, folder + "/plztracer.bundle");
    const QDir built = QFileInfo(source).absoluteDir();
    for (const QString& module : built.entryList({QStringLiteral("ravelo-*.so")}, QDir::Files)) {
        if (module != QLatin1String("ravelo-webclient.so"))
            QFile::copy(built.filePath(module), folder + "/" + module);
    }
    return program;
}

// The first clip of a process pays for its code and the hot key may not be
// registered yet: a few tries, untimed.
bool firstClip(KeySym hotKey)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (timeClip("untimed", hotKey))
            return true;
        idle(1000);
    }
    return false;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printBesideFloor(const char* what, const std::string& figure, const std::string& floor)
{
    const std::vector<double>& values = g_samples[figure];
    const std::vector<double>& base = g_samples[floor];
    if (values.empty() || base.empty()) {
        std::printf("%-40s no figure\n", what);
        return;
    }
    const double value = median(values);
    const double reference = median(base);
    std::printf("%-40s median %6.1f ms (min %6.1f, max %6.1f, n %zu)  floor %6.1f ms (min %6.1f, max %6.1f)  ratio %4.2f\n",
                what, value, *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                values.size(), reference, *std::min_element(base.begin(), base.end()),
                *std::max_element(base.begin(), base.end()), value / reference);
    std::fflush(stdout);
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int idleSeconds = 30;
    int rounds = 4;
    int warm = 10;
    int load = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--idle")
            idleSeconds = value;
        else if (option == "--rounds")
            rounds = value;
        else if (option == "--warm")
            warm = value;
        else if (option == "--load")
            load = value;
    }
    QCoreApplication app(argc, argv);
    PrivateScreen ours;
    PrivateScreen copyScreen;
    PrivateScreen qtScreen;
    if (!openScreen(ours) || !openScreen(copyScreen) || !openScreen(qtScreen))
        return 1;
    qputenv("DISPLAY", QByteArray::fromStdString(ours.server->display()));

    QTemporaryDir dir;
    ServiceProcess service(dir.path() + "/service");
    if (!service.start())
        return 1;
    const QString home = dir.path() + "/home";
    if (!signIn(service, home)) {
        std::fprintf(stderr, "the sign-in failed\n");
        return 1;
    }
    QSettings defaults(home + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
    defaults.setValue(QStringLiteral("clipScreen"), QStringLiteral("Ctrl+Alt+K"));
    defaults.sync();
    const QString program = installProgram(dir.path() + "/bin");
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString trace = dir.path() + "/trace.txt";

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("RAVELO_SERVICE_URL", service.baseURL());
    env.insert("RAVELO_TEST_TRACER_OUT", trace);
    env.insert("DISPLAY", QString::fromStdString(ours.server->display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("RAVELO_MODULE_PATH");
    env.remove("RAVELO_DEFAULTS_FILE");
    env.remove("WAYLAND_DISPLAY");
    env.insert("XDG_SESSION_TYPE", "x11");

    QProcess ravelo;
    ravelo.setProcessEnvironment(env);
    ravelo.setStandardOutputFile(QProcess::nullDevice());
    ravelo.setStandardErrorFile(dir.path() + "/ravelo.err");
    ravelo.start(program, {});
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && !traced(trace, "state = 2"))
        QThread::msleep(20);
    if (!traced(trace, "state = 2")) {
        std::fprintf(stderr, "ravelo did not sign in from its cached session\n");
        return 1;
    }

    QProcess floor;
    env.insert("DISPLAY", QString::fromStdString(qtScreen.server->display()));
    floor.setProcessEnvironment(env);
    floor.start(QStringLiteral(FLOOR_PATH), {});
    floor.waitForStarted();
    QProcess copyFloor;
    env.insert("DISPLAY", QString::fromStdString(copyScreen.server->display()));
    copyFloor.setProcessEnvironment(env);
    copyFloor.start(QStringLiteral(COPY_FLOOR_PATH), {});
    copyFloor.waitForStarted();

    QProcess stress;
    if (load > 0) {
        stress.setStandardOutputFile(QProcess::nullDevice());
        stress.setStandardErrorFile(QProcess::nullDevice());
        stress.start(QStringLiteral("stress-ng"), {QStringLiteral("--cpu"), QString::number(load), QStringLiteral("--vm"), QStringLiteral("1"), QStringLiteral("--vm-bytes"), QStringLiteral("512M"), QStringLiteral("--timeout"), QStringLiteral("3600")});
        if (!stress.waitForStarted(5000)) {
            std::fprintf(stderr, "stress-ng did not start\n");
            return 1;
        }
    }
    const auto on = [](const PrivateScreen& screen, const std::function<bool()>& clip) {
        use(screen);
        return clip();
    };
    if (!on(ours, [] { return firstClip(XK_k); }) || !on(qtScreen, [] { return firstClip(XK_j); })
        || !on(copyScreen, [] { return firstClip(XK_l); })) {
        std::fprintf(stderr, "the first clip of ravelo or of the floor never showed\n");
        stop(stress);
        return 1;
    }
    std::printf("4K, %s, idle %d s x %d, %d warm clips a second apart\n",
                load > 0 ? qPrintable(QStringLiteral("under stress-ng (%1 CPU workers, one 512 MB memory worker)").arg(load))
                         : "quiet",
                idleSeconds, rounds, warm);
    std::fflush(stdout);
    bool ok = true;
    for (int i = 0; ok && i < warm; ++i) {
        idle(1000);
        ok = on(ours, [] { return timeClip("warm", XK_k, true); });
        idle(1000);
        ok = ok && on(qtScreen, [] { return timeClip("floor warm", XK_j); });
        idle(1000);
        ok = ok && on(copyScreen, [] { return timeClip("copy floor warm", XK_l, true); });
    }
    for (int i = 0; ok && i < rounds; ++i) {
        idle(idleSeconds * 1000);
        const std::vector<std::function<bool()>> subjects = {
            [&] { return on(ours, [] { return timeClip("after idle", XK_k, true); }); },
            [&] { return on(copyScreen, [] { return timeClip("copy floor after idle", XK_l, true); }); },
            [&] { return on(qtScreen, [] { return timeClip("floor after idle", XK_j); }); },
        };
        for (size_t k = 0; ok && k < subjects.size(); ++k)
            ok = subjects[(size_t(i) + k) % subjects.size()]();
        if (ok) {
            const std::vector<double>& faults = g_samples["after idle server faults"];
            std::printf("round %d: after idle %.1f ms (interactive %.1f ms, X server page faults %.0f), copy floor %.1f ms "
                        "(interactive %.1f ms, faults %.0f), Qt floor %.1f ms\n",
                        i + 1, g_samples["after idle"].back(), g_samples["after idle interactive"].back(),
                        faults.empty() ? -1.0 : faults.back(), g_samples["copy floor after idle"].back(),
                        g_samples["copy floor after idle interactive"].back(),
                        g_samples["copy floor after idle server faults"].empty() ? -1.0 : g_samples["copy floor after idle server faults"].back(),
                        g_samples["floor after idle"].back());
        }
        std::fflush(stdout);
    }
    stop(stress);
    if (!ok)
        std::fprintf(stderr, "a clip never showed or never went\n");
    std::printf("\nHot key to the shade painted on the screen, beside the copy floor (plain X):\n");
    printBesideFloor("first clip after idle", "after idle", "copy floor after idle");
    printBesideFloor("clip after clip", "warm", "copy floor warm");
    std::printf("\nHot key to the selection drawn (the shade interactive), beside the copy floor's frame drawn:\n");
    printBesideFloor("first clip after idle", "after idle interactive", "copy floor after idle interactive");
    printBesideFloor("clip after clip", "warm interactive", "copy floor warm interactive");
    std::printf("\nThe same beside the minimal Qt program (which draws everything in one paint):\n");
    printBesideFloor("shade, first clip after idle", "after idle", "floor after idle");
    printBesideFloor("shade, clip after clip", "warm", "floor warm");
    printBesideFloor("selection, first clip after idle", "after idle interactive", "floor after idle");
    printBesideFloor("selection, clip after clip", "warm interactive", "floor warm");
    std::printf("\nX server page faults from the hot key to the dimmed shade (median):\n");
    for (const auto& [what, figure] : {std::pair{"first clip after idle", "after idle"}, std::pair{"clip after clip", "warm"}}) {
        const std::vector<double>& ours = g_samples[std::string(figure) + " server faults"];
        const std::vector<double>& floors = g_samples["floor " + std::string(figure) + " server faults"];
        const std::vector<double>& copies = g_samples["copy floor " + std::string(figure) + " server faults"];
        if (ours.empty() || floors.empty() || copies.empty())
            std::printf("%-40s no figure\n", what);
        else
            std::printf("%-40s %6.0f  copy floor %6.0f  Qt floor %6.0f\n", what, median(ours), median(copies), median(floors));
    }
    stop(copyFloor);
    stop(floor);
    stop(ravelo);
    for (PrivateScreen* screen : {&ours, &copyScreen, &qtScreen})
        XCloseDisplay(screen->dpy);
    return ok ? 0 : 1;
}
