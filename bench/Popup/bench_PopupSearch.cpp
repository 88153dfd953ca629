// Search as you type as the user meets it, seen from outside the program:
// ravelo started as a user starts it (its own copy with its modules, the web
// client's left out) from a cached session of an account with 10,000 and then
// 100,000 binders on the local service, on a private X server with a tray
// host at the top right (trayer). The bench clicks its icon (XTest, a connection of its own), clicks the popover's
// search field and types keys into it; after the last key of each query the
// time runs until the results under the toolbar change on the screen, read
// back from the server's framebuffer. The program waits a quarter of a second
// after the last key before it searches: that wait is taken off, so the
// figure is what the budget names (one frame, 16 ms, after the pause).
//
// Beside it, the floor of the same run: bench_floor_search, a minimal Qt
// program with a line edit over a list view of as many names, handing the
// matches to the list after the same pause, typed into and watched alike.
// Keys of about as many matches are typed in turn, so each query is a new
// search: every binder or half of them, a tenth, and about a hundred.
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/ScreenCapture/PrivateXServer.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/ServiceProcess.h"
#include "Support/BenchProgram.h"
#include "Support/StateOnlyApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// After Qt's headers: it brings Xlib's macros.
#include "Support/XTestDesk.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <map>
#include <string>
#include <vector>

namespace {
using BenchProgram::args;
using BenchProgram::stop;
using BenchProgram::waitFor;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPauseMs = 250;
constexpr int kTimeoutMs = 10000;
// Below the popover's toolbar (45 px), with the section headers and their counts.
constexpr int kResultsTop = 46;
constexpr int kResultsHeight = 240;
const QString kPassword = QStringLiteral("search pass 4");
const QStringList kWords{"Plan", "Review", "Design", "Budget", "Launch", "Sales", "Roadmap", "Hiring", "Ops", "Team"};

Display* g_dpy = nullptr;
std::map<std::string, std::vector<double>> g_samples;

// The CPU time the process has had, in clock ticks; -1 when unknown.
qint64 cpuTicks(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // After the command's closing parenthesis: state first, utime and stime the 12th and 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

bool traced(const QString& trace, const char* needle)
{
    QFile file(trace);
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(needle);
}

QByteArray grab(const QRect& area)
{
    XImage* image = XGetImage(g_dpy, DefaultRootWindow(g_dpy), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QByteArray bytes(image->data, image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

// With RAVELO_BENCH_SHOTS set, the screen is kept there as `name`.png, to see what a failed step met.
void keepScreen(const char* name)
{
    const QString folder = qEnvironmentVariable("RAVELO_BENCH_SHOTS");
    if (folder.isEmpty())
        return;
    XImage* image = XGetImage(g_dpy, DefaultRootWindow(g_dpy), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image)
        return;
    QImage shot(reinterpret_cast<const uchar*>(image->data), kWidth, kHeight, image->bytes_per_line, QImage::Format_RGB32);
    shot.save(folder + "/" + QString::fromLatin1(name) + ".png");
    XDestroyImage(image);
}

void keepArea(const QRect& area, const QByteArray& before, const QByteArray& after, const QString& key)
{
    const QString folder = qEnvironmentVariable("RAVELO_BENCH_SHOTS");
    if (folder.isEmpty() || before.size() != after.size())
        return;
    static int kept = 0;
    ++kept;
    const int stride = int(before.size() / area.height());
    for (const auto& [bytes, name] : {std::pair{&before, "before"}, std::pair{&after, "after"}}) {
        QImage shot(reinterpret_cast<const uchar*>(bytes->constData()), area.width(), area.height(), stride, QImage::Format_RGB32);
        shot.save(QStringLiteral("%1/slow-%2-%3-%4.png").arg(folder).arg(kept).arg(key).arg(QLatin1String(name)));
    }
}

// Types `key` over what the field holds and times the last key to the
// results changing on the screen, less the pause; -1 when they never did.
double timeQuery(const QRect& results, const QString& key, int timeoutMs = kTimeoutMs)
{
    XTestDesk::pressKey(g_dpy, XK_a, XK_Control_L);
    XTestDesk::typeText(g_dpy, key.left(key.size() - 1));
    const QByteArray before = grab(results);
    const auto start = std::chrono::steady_clock::now();
    XTestDesk::typeText(g_dpy, key.right(1));
    QElapsedTimer waited;
    waited.start();
    QByteArray seen;
    while (waited.elapsed() < timeoutMs) {
        seen = grab(results);
        if (seen != before) {
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() - kPauseMs;
            // A slow one is kept as what the area showed before and after, to tell what it waited for.
            if (ms > 100)
                keepArea(results, before, seen, key);
            return ms;
        }
        QThread::usleep(300);
    }
    if (timeoutMs == kTimeoutMs)
        keepScreen("query");
    return -1;
}

struct Keys {
    const char* what;
    QString a;
    QString b;
};

// Each pair shows different rows or counts at the top: two keys whose first
// frames look alike would be timed to the next change (the service's page).
const std::vector<Keys> kKeys{{"all or half match", QStringLiteral(" "), QStringLiteral("e")},
                              {"a tenth match", QStringLiteral("plan"), QStringLiteral("sales")},
                              {"about a hundred match", QStringLiteral("plan 12"), QStringLiteral("sales 12")}};

// Each pair of keys typed in turn `rounds` times into the field at `field`.
bool timeQueries(const std::string& who, const QPoint& field, const QRect& results, int rounds)
{
    XTestDesk::click(g_dpy, field);
    QThread::msleep(600);
    keepScreen("field");
    for (const Keys& keys : kKeys) {
        // The first search of a key pair fills what the rest replace; it may
        // show what the last pair showed, so it is neither timed nor waited for long.
        timeQuery(results, keys.a, 2000);
        QThread::msleep(1500);
        for (int i = 0; i < rounds; ++i) {
            const double ms = timeQuery(results, i % 2 ? keys.a : keys.b);
            if (ms < -kPauseMs)
                return false;
            g_samples[who + " " + keys.what].push_back(ms);
            // The service's page of the query is in before the next one is typed:
            // a late one would change the area while the next is timed.
            QThread::msleep(1500);
        }
    }
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printBesideFloor(int binders, const Keys& keys)
{
    const std::vector<double>& values = g_samples[std::to_string(binders) + " ravelo " + keys.what];
    const std::vector<double>& base = g_samples[std::to_string(binders) + " floor " + keys.what];
    if (values.empty() || base.empty()) {
        std::printf("%7d  %-22s no figure\n", binders, keys.what);
        return;
    }
    std::printf("%7d  %-22s median %6.1f ms (min %6.1f, max %7.1f, n %zu)  floor %6.1f ms (max %6.1f)\n", binders,
                keys.what, median(values), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()), values.size(), median(base),
                *std::max_element(base.begin(), base.end()));
    std::printf("         in typing order:");
    for (const double value : values)
        std::printf(" %.0f", value);
    std::printf("\n");
    std::fflush(stdout);
}

QProcessEnvironment environment(const QString& home, const QString& trace, const std::string& display, const QString& url)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("RAVELO_SERVICE_URL", url);
    env.insert("RAVELO_TEST_TRACER_OUT", trace);
    env.insert("DISPLAY", QString::fromStdString(display));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_SESSION_TYPE", "x11");
    env.remove("RAVELO_MODULE_PATH");
    env.remove("RAVELO_DEFAULTS_FILE");
    env.remove("WAYLAND_DISPLAY");
    return env;
}

// One account of `binders`: the program's queries, then the floor's.
bool runAccount(ServiceProcess& service, DriverClient& driver, const QString& root, const std::string& display,
                int binders, int rounds)
{
    const QString email = QStringLiteral("search%1@example.test").arg(binders);
    const QString me = driver
                           .result(QStringLiteral("driver.createAccount"),
                                   args({{"email", email}, {"password", kPassword}, {"first_name", QStringLiteral("Search")}, {"last_name", QString::number(binders)}}))
                           .value("user_id")
                           .toString();
    const QString home = root + "/home" + QString::number(binders);
    if (me.isEmpty() || !BenchProgram::signIn(home, email, kPassword))
        return false;
    for (const QString& word : kWords) {
        for (int seeded = 0; seeded < binders / kWords.size(); seeded += 10000) {
            const int n = qMin(10000, binders / int(kWords.size()) - seeded);
            const QJsonObject made = driver.result(QStringLiteral("driver.seedBoards"),
                                                   args({{"user_id", me}, {"count", n}, {"name", word}}));
            if (made.value("created").toInt() != n)
                return false;
        }
    }
    // The remote agent's set-up window would lie over the screen at the first start.
    QSettings defaults(home + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
    defaults.setValue(QStringLiteral("DisableAgent"), true);
    defaults.sync();
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A tray host at the top right, as on a user's desktop: the popover opens under its icon.
    QProcess trayer;
    trayer.setStandardOutputFile(QProcess::nullDevice());
    trayer.setStandardErrorFile(QProcess::nullDevice());
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200")});
    const Atom selection = XInternAtom(g_dpy, "_NET_SYSTEM_TRAY_S0", False);
    waitFor([&] { return XGetSelectionOwner(g_dpy, selection) != None; }, 10000);
    const QString trace = root + "/trace" + QString::number(binders) + ".txt";
    QProcess ravelo;
    ravelo.setProcessEnvironment(environment(home, trace, display, service.baseURL()));
    ravelo.setStandardOutputFile(QProcess::nullDevice());
    ravelo.setStandardErrorFile(root + "/ravelo.err");
    ravelo.start(BenchProgram::installProgram(root + "/bin", QStringLiteral(RAVELO_APP_PATH), QStringLiteral(TRACER_PATH)), {});
    if (!waitFor([&] { return traced(trace, "state = 2") && traced(trace, "status item shown"); }, 300000)) {
        std::fprintf(stderr, "ravelo did not sign in from its cached session\n");
        stop(ravelo);
        stop(trayer);
        return false;
    }
    // The list may still come in after sign-in: the typing starts once the
    // program idles (under 5 % of a core over a second), the whole list in.
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    for (qint64 last = cpuTicks(ravelo.processId()); last >= 0;) {
        QThread::msleep(1000);
        const qint64 ticks = cpuTicks(ravelo.processId());
        if (ticks < 0 || (ticks - last) * 20 < ticksPerSecond)
            break;
        last = ticks;
    }
    // Its icon in the tray.
    QRect item;
    for (const QRect& rect : XTestDesk::windowsOf(g_dpy, ravelo.processId())) {
        if (rect.width() < 100 && rect.height() < 100 && rect.x() > kWidth / 2)
            item = rect;
    }
    QRect popover;
    if (item.isValid()) {
        XTestDesk::click(g_dpy, item.center());
        waitFor([&] { return (popover = XTestDesk::largestWindowOf(g_dpy, ravelo.processId(), 250)).isValid(); }, 5000);
    }
    if (!popover.isValid()) {
        std::fprintf(stderr, "the popover never showed (status item %s)\n", item.isValid() ? "found" : "not found");
        stop(ravelo);
        stop(trayer);
        return false;
    }
    keepScreen("popover");
    std::fprintf(stderr, "status item %d,%d %dx%d, popover %d,%d %dx%d\n", item.x(), item.y(), item.width(), item.height(),
                 popover.x(), popover.y(), popover.width(), popover.height());
    const QPoint field(popover.right() - 45, popover.top() + 22);
    const QRect results(popover.left() + 1, popover.top() + kResultsTop, popover.width() - 2, kResultsHeight);
    const std::string who = std::to_string(binders);
    const bool ok = timeQueries(who + " ravelo", field, results, rounds);
    stop(ravelo);
    stop(trayer);
    if (!ok) {
        std::fprintf(stderr, "a query of ravelo never showed its results\n");
        return false;
    }

    QProcess floor;
    const QString floorTrace = root + "/floor" + QString::number(binders) + ".txt";
    floor.setProcessEnvironment(environment(home, floorTrace, display, service.baseURL()));
    floor.start(QStringLiteral(FLOOR_PATH), {QStringLiteral("--binders"), QString::number(binders)});
    QRect window;
    if (waitFor([&] { return traced(floorTrace, "ready"); }, 20000))
        window = XTestDesk::largestWindowOf(g_dpy, floor.processId(), 250);
    if (!window.isValid()) {
        stop(floor);
        return false;
    }
    const bool floorOk = timeQueries(who + " floor", QPoint(window.center().x(), window.top() + 20),
                                     QRect(window.left() + 12, window.top() + kResultsTop, window.width() - 24, kResultsHeight), rounds);
    stop(floor);
    return floorOk;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 10;
    std::vector<int> sizes{10000, 100000};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else if (option == "--binders")
            sizes = {std::atoi(argv[i + 1])};
    }
    QCoreApplication app(argc, argv);
    const PrivateXServer server(std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24");
    if (server.display().empty())
        return 1;
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    g_dpy = XOpenDisplay(server.display().c_str());
    if (!g_dpy)
        return 1;
    QTemporaryDir dir;
    ServiceProcess service(dir.path() + "/service");
    if (!service.start())
        return 1;
    qputenv("RAVELO_SERVICE_URL", service.baseURL().toUtf8());
    DriverClient driver;
    if (!driver.connectTo(service.port()))
        return 1;
    bool ok = true;
    for (const int binders : sizes)
        ok = ok && runAccount(service, driver, dir.path(), server.display(), binders, rounds);
    std::printf("The last key to the results painted on the screen, less the %d ms pause, beside the minimal Qt program:\n",
                kPauseMs);
    for (const int binders : sizes) {
        for (const Keys& keys : kKeys)
            printBesideFloor(binders, keys);
    }
    XCloseDisplay(g_dpy);
    return ok ? 0 : 1;
}
