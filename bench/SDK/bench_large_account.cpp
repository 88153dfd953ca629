// A large account as the user meets it: ravelo started as a user starts it
// (its own copy with its modules, the web client's left out, so the figure is
// the program alone) from a cached session of an account with --binders
// binders (100,000 by default) on the local service. Figures, from outside the
// program through its trace and /proc:
//   - start to the signed-in state, to the timeline's list filled, and to the
//     program idle (the whole list in);
//   - start to the first notification of a push sent as soon as the service
//     has the program's channel, and whether every push sent while the list
//     loads is told;
//   - the resident memory once it has settled, and per binder;
// beside the floors of the same run: the bare JSON the service sends for the
// list (the pages a plain client reads) and the resident memory of a minimal
// Qt tray program (bench_floor_tray) on the same platform.
#include "Helpers/Utilities/PZProductIdentity.h"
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
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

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
// Pushes sent while the program loads, one every half second.
constexpr int kPushes = 6;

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

}  // namespace

int main(int argc, char** argv)
{
    int binders = 100000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--binders")
            binders = std::atoi(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);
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
        if (driver.result(QStringLiteral("driver.seedBoards"), args({{"user_id", me}, {"count", n}})).value("created").toInt() != n) {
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
    const QString trace = dir.path() + "/trace.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("RAVELO_SERVICE_URL", service.baseURL());
    env.insert("RAVELO_TEST_TRACER_OUT", trace);
    env.insert("QT_QPA_PLATFORM", "offscreen");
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

    QProcess ravelo;
    ravelo.setProcessEnvironment(env);
    ravelo.setStandardOutputFile(QProcess::nullDevice());
    ravelo.setStandardErrorFile(dir.path() + "/ravelo.err");
    QElapsedTimer clock;
    clock.start();
    ravelo.start(program, {});
    double signedInMs = -1;
    double filledMs = -1;
    double firstNotificationMs = -1;
    int sent = 0;
    qint64 nextPushMs = 0;
    // Pushes come from the moment the service has the program's channel, while
    // the list loads, as they would for a busy account; each one sent must be told.
    const bool settled = waitFor(
        [&] {
            const qint64 now = clock.elapsed();
            if (sent < kPushes && now >= nextPushMs) {
                QJsonObject alert{{"action-loc-key", QStringLiteral("BCA")},
                                  {"loc-args", QJsonArray{QStringLiteral("Poster"), QStringLiteral("Talk")}}};
                QJsonObject payload{{"aps", QJsonObject{{"alert", alert}}}, {"board_id", talk}, {"marker", sent}};
                const int reached = driver.result(QStringLiteral("driver.sendPush"), args({{"user_id", me}, {"payload", payload}}))
                                        .value("sent")
                                        .toInt();
                if (reached > 0) {
                    ++sent;
                    nextPushMs = now + 500;
                } else {
                    nextPushMs = now + 20;
                }
            }
            if (signedInMs < 0 && countIn(trace, "state = 2") > 0)
                signedInMs = double(clock.nsecsElapsed()) / 1e6;
            if (filledMs < 0 && countIn(trace, "PZTimelineModel::reload") > 0)
                filledMs = double(clock.nsecsElapsed()) / 1e6;
            if (firstNotificationMs < 0 && countIn(trace, "json = ") > 0)
                firstNotificationMs = double(clock.nsecsElapsed()) / 1e6;
            return sent == kPushes && filledMs >= 0 && countIn(trace, "json = ") >= kPushes;
        },
        300000);
    // The list may still come in after the program is usable: the memory is
    // read once the program idles (under 5 % of a core over a second).
    double idleMs = -1;
    qint64 lastTicks = cpuTicks(ravelo.processId());
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    while (clock.elapsed() < 600000) {
        QThread::msleep(1000);
        const qint64 ticks = cpuTicks(ravelo.processId());
        if (ticks < 0 || (ticks - lastTicks) * 20 < ticksPerSecond) {
            idleMs = double(clock.nsecsElapsed()) / 1e6 - 1000;
            break;
        }
        lastTicks = ticks;
    }
    const qint64 rssKb = residentKilobytes(ravelo.processId());
    const int told = countIn(trace, "json = ");
    stop(ravelo);

    std::printf("%d binders, list %.1f MB on the wire (%.2f kB a binder)\n", binders, double(wire) / 1e6,
                double(wire) / 1e3 / binders);
    std::printf("start to signed in        %9.0f ms\n", signedInMs);
    std::printf("start to the list filled  %9.0f ms\n", filledMs);
    std::printf("start to first notification %7.0f ms\n", firstNotificationMs);
    std::printf("start to the program idle %9.0f ms (the whole list in)\n", idleMs);
    std::printf("pushes told             %6d of %d%s\n", told, kPushes, settled ? "" : " (timed out)");
    std::printf("resident                  %9.1f MB (%.2f kB a binder over the floor)  floor: minimal Qt tray program %.1f MB\n",
                double(rssKb) / 1024, double(rssKb - floorKb) / binders, double(floorKb) / 1024);
    std::printf("resident over the floor / the list on the wire: %.2f\n", double(rssKb - floorKb) * 1024 / double(wire));
    return settled && told == kPushes ? 0 : 1;
}
