// A large account as the user meets it: ravelo started as a user starts it
// (its own copy with its modules, the web client's left out, so the figure is
// the program alone) from a cached session of an account with --binders
// binders (100,000 by default) on the local service, on an X server of its
// own with a tray host, its popover opened by a click on its icon. Figures,
// from outside the program through its trace, /proc and the desktop's
// notification server (one of the bench's on the run's private session bus):
//   - start to the signed-in state, to the timeline's list filled, to the
//     list's last page, and from it to the program idle;
//   - each push, sent while the list loads and once the program idles, to its
//     notification reaching the notification server;
//   - the resident memory with the popover shown, and per binder;
// beside the floors of the same run: the bare JSON the service sends for the
// list (the pages a plain client reads) and the resident memory of a minimal
// Qt tray program (bench_floor_tray) on the same platform.
#include "Helpers/Utilities/PZProductIdentity.h"
#include "Platform/ScreenCapture/PrivateXServer.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "Support/ServiceProcess.h"
#include "Support/BenchProgram.h"
#include "Support/StateOnlyApp.h"
#include "Support/Notifications/FakeNotificationServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// After Qt's headers: it brings Xlib's macros.
#include "Support/XTestDesk.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <string>

namespace {
using BenchProgram::args;
using BenchProgram::stop;
using BenchProgram::waitFor;
const QString kPassword = QStringLiteral("large pass 7");
constexpr int kSeedChunk = 10000;
// Pushes sent while the program loads, one a second, at least this many and
// on until the list is whole.
constexpr int kPushes = 6;
constexpr int kMostPushes = 60;
// And once the list is whole and the program idle.
constexpr int kPushesAfter = 3;
// Searches typed into the shown popover once it idles, before the memory is read again.
constexpr int kSearches = 24;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
Display* g_dpy = nullptr;

// The bytes of the list's pages as the service sends them to a plain client.
qint64 listBytes(quint16 port, const QString& email)
{
    QWebSocket socket;
    QHash<qint64, QByteArray> answers;
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        if (o.contains(QLatin1String("re")))
            answers.insert(qint64(o.value(QLatin1String("re")).toDouble()), bytes);
    });
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    if (!waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000))
        return -1;
    qint64 id = 0;
    auto call = [&](const QString& op, const QJsonObject& a) {
        QJsonObject req = args({{"id", double(++id)}, {"op", op}, {"args", a}});
        socket.sendTextMessage(QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)));
        const qint64 mine = id;
        waitFor([&] { return answers.contains(mine); }, 60000);
        return answers.take(mine);
    };
    call(QStringLiteral("session.login"), args({{"email", email}, {"password", kPassword}, {"app", sdkAppName()}}));
    qint64 bytes = 0;
    QString after;
    do {
        QJsonObject a = args({{"size", 500}});
        if (!after.isEmpty())
            a.insert(QLatin1String("after"), after);
        const QByteArray answer = call(QStringLiteral("board.snapshot"), a);
        if (answer.isEmpty())
            return -1;
        bytes += answer.size();
        after = QJsonDocument::fromJson(answer).object().value("result").toObject().value("next").toString();
    } while (!after.isEmpty());
    return bytes;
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

int countIn(const QString& trace, const char* needle)
{
    QFile file(trace);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count(needle)) : 0;
}

// The program's trace read as it grows, each part once: a large account's
// trace is long, and reading it whole at every look would load the machine.
class TraceReader {
public:
    explicit TraceReader(QString path)
        : m_path(std::move(path))
    {
    }
    void read()
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || file.size() <= m_offset)
            return;
        file.seek(m_offset);
        const QByteArray more = file.readAll();
        m_offset += more.size();
        // Only whole lines are looked at; the rest waits for its end.
        m_partial += more;
        const qsizetype end = m_partial.lastIndexOf('\n');
        if (end < 0)
            return;
        for (const QByteArray& line : m_partial.left(end).split('\n')) {
            for (const char* needle : kNeedles) {
                if (line.contains(needle))
                    m_seen.insert(QByteArray(needle));
            }
        }
        m_partial.remove(0, end + 1);
    }
    bool has(const char* needle) const { return m_seen.contains(QByteArray(needle)); }

private:
    static constexpr const char* kNeedles[] = {"state = 2", "status item shown", "PZTimelineModel::reload",
                                               "conversation list whole"};
    QString m_path;
    qint64 m_offset = 0;
    QByteArray m_partial;
    QSet<QByteArray> m_seen;
};

struct Push {
    double sentMs = 0;
    double toldMs = -1;
    bool duringList = false;
};

// What the field holds replaced by `text`, typed as a user types.
void typeOver(const QString& text)
{
    XTestDesk::pressKey(g_dpy, XK_a, XK_Control_L);
    XTestDesk::typeText(g_dpy, text);
}

}  // namespace

int main(int argc, char** argv)
{
    int binders = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--binders")
            binders = std::atoi(argv[i + 1]);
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
    if (!service.start()) {
        std::fprintf(stderr, "the service did not start\n");
        return 1;
    }
    qputenv("RAVELO_SERVICE_URL", service.baseURL().toUtf8());
    DriverClient driver;
    if (!driver.connectTo(service.port()))
        return 1;
    const QString email = QStringLiteral("large@example.test");
    const QString me = driver
                           .result(QStringLiteral("driver.createAccount"),
                                   args({{"email", email}, {"password", kPassword}, {"first_name", QStringLiteral("Large")}, {"last_name", QStringLiteral("Account")}}))
                           .value("user_id")
                           .toString();
    const QString other = driver
                              .result(QStringLiteral("driver.createAccount"),
                                      args({{"email", QStringLiteral("poster@example.test")}, {"password", kPassword}, {"first_name", QStringLiteral("Poster")}, {"last_name", QStringLiteral("Doe")}}))
                              .value("user_id")
                              .toString();
    const QString home = dir.path() + "/home";
    if (me.isEmpty() || other.isEmpty() || !BenchProgram::signIn(home, email, kPassword)) {
        std::fprintf(stderr, "the account or its sign-in failed\n");
        return 1;
    }
    // The binder the pushes tell of, shared with the poster.
    const QString talk = driver
                             .result(QStringLiteral("driver.createBoard"),
                                     args({{"user_id", other}, {"name", QStringLiteral("Talk")}, {"member_ids", QJsonArray{me}}}))
                             .value("board_id")
                             .toString();
    for (int seeded = 1; seeded < binders; seeded += kSeedChunk) {
        const int n = qMin(kSeedChunk, binders - seeded);
        // Each with an unread feed, so that each is a row of the timeline.
        if (driver.result(QStringLiteral("driver.seedBoards"), args({{"user_id", me}, {"count", n}, {"unread", 1}})).value("created").toInt() != n) {
            std::fprintf(stderr, "seeding failed\n");
            return 1;
        }
    }
    const qint64 wire = listBytes(service.port(), email);
    if (talk.isEmpty() || wire <= 0) {
        std::fprintf(stderr, "the list could not be read\n");
        return 1;
    }

    const QString program = BenchProgram::installProgram(dir.path() + "/bin", QStringLiteral(RAVELO_APP_PATH), QStringLiteral(TRACER_PATH));
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The remote agent's set-up window would lie over the screen at the first start.
    QSettings defaults(home + "/.config/Ravelo/Ravelo.conf", QSettings::IniFormat);
    defaults.setValue(QStringLiteral("DisableAgent"), true);
    defaults.sync();
    const QString trace = dir.path() + "/trace.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("RAVELO_SERVICE_URL", service.baseURL());
    env.insert("RAVELO_TEST_TRACER_OUT", trace);
    env.insert("DISPLAY", QString::fromStdString(server.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_SESSION_TYPE", "x11");
    env.remove("WAYLAND_DISPLAY");
    env.remove("RAVELO_MODULE_PATH");
    env.remove("RAVELO_DEFAULTS_FILE");

    // The floor: a minimal Qt tray program's memory, two seconds after its loop runs.
    qint64 floorKb = -1;
    {
        QProcess floor;
        QProcessEnvironment floorEnv = env;
        const QString floorTrace = dir.path() + "/floor.txt";
        floorEnv.insert("RAVELO_TEST_TRACER_OUT", floorTrace);
        floor.setProcessEnvironment(floorEnv);
        floor.start(QStringLiteral(FLOOR_PATH), {});
        if (waitFor([&] { return countIn(floorTrace, "event loop running") > 0; }, 20000)) {
            QThread::msleep(2000);
            floorKb = residentKilobytes(floor.processId());
        }
        stop(floor);
    }

    // The desktop's notification server, on the run's private session bus: a
    // push counts as told when its notification reaches it.
    FakeNotificationServer notifications(QDBusConnection::sessionBus());
    if (!notifications.start()) {
        std::fprintf(stderr, "the notification server's name is taken\n");
        return 1;
    }
    // A tray host at the top right, as on a user's desktop.
    QProcess trayer;
    trayer.setStandardOutputFile(QProcess::nullDevice());
    trayer.setStandardErrorFile(QProcess::nullDevice());
    trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200")});
    const Atom selection = XInternAtom(g_dpy, "_NET_SYSTEM_TRAY_S0", False);
    waitFor([&] { return XGetSelectionOwner(g_dpy, selection) != None; }, 10000);

    QProcess ravelo;
    ravelo.setProcessEnvironment(env);
    ravelo.setStandardOutputFile(QProcess::nullDevice());
    ravelo.setStandardErrorFile(dir.path() + "/ravelo.err");
    QElapsedTimer clock;
    clock.start();
    ravelo.start(program, {});
    TraceReader reader(trace);
    double signedInMs = -1;
    double filledMs = -1;
    double wholeMs = -1;
    QRect popover;
    QList<Push> pushes;
    qint64 nextPushMs = 0;
    int noticed = 0;
    // The notifications of the pushes, in the order they came.
    const auto notice = [&] {
        const QList<FakeNotificationServer::Shown>& shown = notifications.shown();
        for (; noticed < shown.size(); ++noticed) {
            const FakeNotificationServer::Shown& one = shown.at(noticed);
            if (!(one.summary + one.body).contains(QLatin1String("Talk")))
                continue;
            for (Push& push : pushes) {
                if (push.toldMs < 0) {
                    push.toldMs = double(clock.nsecsElapsed()) / 1e6;
                    break;
                }
            }
        }
    };
    const auto sendPush = [&](bool duringList) {
        QJsonObject alert{{"action-loc-key", QStringLiteral("BCA")},
                          {"loc-args", QJsonArray{QStringLiteral("Poster"), QStringLiteral("Talk")}}};
        QJsonObject payload{{"aps", QJsonObject{{"alert", alert}}}, {"board_id", talk}, {"marker", int(pushes.size())}};
        const double at = double(clock.nsecsElapsed()) / 1e6;
        if (driver.result(QStringLiteral("driver.sendPush"), args({{"user_id", me}, {"payload", payload}})).value("sent").toInt() <= 0)
            return false;
        pushes.append(Push{at, -1, duringList});
        return true;
    };
    // Pushes come from the moment the service has the program's channel, while
    // the list loads, as they would for a busy account.
    const auto step = [&] {
        const qint64 now = clock.elapsed();
        reader.read();
        notice();
        if (pushes.size() < kMostPushes && now >= nextPushMs && wholeMs < 0)
            nextPushMs = now + (sendPush(true) ? 1000 : 20);
        if (signedInMs < 0 && reader.has("state = 2"))
            signedInMs = double(clock.nsecsElapsed()) / 1e6;
        if (filledMs < 0 && reader.has("PZTimelineModel::reload"))
            filledMs = double(clock.nsecsElapsed()) / 1e6;
        if (wholeMs < 0 && reader.has("conversation list whole"))
            wholeMs = double(clock.nsecsElapsed()) / 1e6;
    };
    // The popover shown as a user opens it: a click on the icon in the tray.
    const bool shown = waitFor(
        [&] {
            step();
            return signedInMs >= 0 && reader.has("status item shown");
        },
        300000);
    QRect item;
    for (const QRect& rect : XTestDesk::windowsOf(g_dpy, ravelo.processId())) {
        if (rect.width() < 100 && rect.height() < 100 && rect.x() > kWidth / 2)
            item = rect;
    }
    if (shown && item.isValid()) {
        XTestDesk::click(g_dpy, item.center());
        waitFor(
            [&] {
                step();
                return (popover = XTestDesk::largestWindowOf(g_dpy, ravelo.processId(), 250)).isValid();
            },
            10000);
    }
    if (!popover.isValid())
        std::fprintf(stderr, "the popover never showed (status item %s)\n", item.isValid() ? "found" : "not found");
    // The list whole (a program without that trace line: every push of the
    // load told), then idle: under 5 % of a core over a second.
    waitFor(
        [&] {
            step();
            const bool allTold = pushes.size() >= kPushes && std::all_of(pushes.begin(), pushes.end(), [](const Push& p) { return p.toldMs >= 0; });
            return wholeMs >= 0 || allTold;
        },
        600000);
    double idleMs = -1;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    std::vector<std::pair<qint64, qint64>> samples;
    while (clock.elapsed() < 900000) {
        samples.emplace_back(clock.elapsed(), cpuTicks(ravelo.processId()));
        if (samples.back().second < 0)
            break;
        // The window of the last second, sampled every 100 ms.
        const auto first = std::find_if(samples.begin(), samples.end(),
                                        [&](const auto& s) { return s.first >= samples.back().first - 1000; });
        if (first != samples.begin() && samples.back().first - std::prev(first)->first >= 1000) {
            const auto& from = *std::prev(first);
            if ((samples.back().second - from.second) * 20 < ticksPerSecond) {
                idleMs = double(from.first);
                break;
            }
        }
        waitFor(
            [&] {
                step();
                return false;
            },
            100);
    }
    // Pushes once the list is whole and the program idle.
    for (int i = 0; i < kPushesAfter; ++i) {
        sendPush(false);
        waitFor(
            [&] {
                step();
                return pushes.last().toldMs >= 0;
            },
            5000);
        waitFor(
            [&] {
                step();
                return false;
            },
            500);
    }
    const qint64 rssKb = residentKilobytes(ravelo.processId());
    const qint64 cpuMs = cpuTicks(ravelo.processId()) * 1000 / ticksPerSecond;
    // Searches typed into the popover's field, each given the time to show.
    qint64 searchedKb = -1;
    if (popover.isValid()) {
        XTestDesk::click(g_dpy, QPoint(popover.right() - 45, popover.top() + 22));
        QThread::msleep(600);
        for (int i = 1; i <= kSearches; ++i) {
            typeOver(QStringLiteral("Binder %1").arg(i));
            waitFor(
                [&] {
                    step();
                    return false;
                },
                1500);
        }
        searchedKb = residentKilobytes(ravelo.processId());
    }
    stop(ravelo);
    stop(trayer);

    std::printf("%d binders, list %.1f MB on the wire (%.2f kB a binder), on an X server, the popover %s\n", binders,
                double(wire) / 1e6, double(wire) / 1e3 / binders, popover.isValid() ? "shown" : "NOT shown");
    std::printf("start to signed in        %9.0f ms\n", signedInMs);
    std::printf("start to the list filled  %9.0f ms\n", filledMs);
    if (wholeMs >= 0)
        std::printf("start to the last page    %9.0f ms\n", wholeMs);
    else
        std::printf("start to the last page          n/a (no trace line of it)\n");
    std::printf("start to the program idle %9.0f ms\n", idleMs);
    // Idle: the first second from then on under 5 % of a core; sampled every
    // 100 ms, so that second may start a sample before the line was read.
    if (wholeMs >= 0)
        std::printf("last page to idle         %9.0f ms\n", std::max(0.0, idleMs - wholeMs));
    std::printf("the program's CPU time    %9lld ms\n", static_cast<long long>(cpuMs));
    int told = 0;
    for (const Push& push : pushes) {
        told += push.toldMs >= 0;
        std::printf("push at %7.0f ms (%s): ", push.sentMs, push.duringList ? "while the list loads" : "list whole, idle");
        if (push.toldMs >= 0)
            std::printf("notified %6.0f ms later\n", push.toldMs - push.sentMs);
        else
            std::printf("never notified\n");
    }
    std::printf("resident                  %9.1f MB (%.2f kB a binder over the floor)  floor: minimal Qt tray program %.1f MB\n",
                double(rssKb) / 1024, double(rssKb - floorKb) / binders, double(floorKb) / 1024);
    std::printf("resident over the floor / the list on the wire: %.2f\n", double(rssKb - floorKb) * 1024 / double(wire));
    std::printf("resident after %d searches %8.1f MB\n", kSearches, double(searchedKb) / 1024);
    XCloseDisplay(g_dpy);
    return told == int(pushes.size()) && popover.isValid() ? 0 : 1;
}
