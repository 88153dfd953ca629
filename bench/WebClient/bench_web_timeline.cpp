// The web timeline of a large account as the user meets it: ravelo started
// as a user starts it, from a cached session of an account of --binders
// binders (10,000 and 100,000 by default, a fresh service for each) on the
// local service, opens the timeline in a web window of its web host. Figures,
// from outside the program (its page read through the web engine's debugging
// port, its processes through /proc):
//   - start (the cached session's sign-in) to the timeline window showing its
//     first rows, and to the whole list in (the loading line gone, or the
//     rows drawn when the page draws only then);
//   - the resident memory of the program's tree (the program and every
//     process under it) at the first rows and once the whole list is in,
//     and of the program itself then (the rest is the web host and the
//     engine's helpers);
// beside the floor of the same run: a minimal web engine window
// (bench_floor_webpage) on a static page of the same number of first rows,
// from its start to its rows and its tree's memory then.
#include "PageInspector.h"
#include "Support/AppProcess.h"
#include "Support/BenchProgram.h"
#include "Support/ProcessTree.h"
#include "Support/ServiceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <string>
#include <vector>

namespace {
using BenchProgram::args;
using BenchProgram::stop;
using BenchProgram::waitFor;
using ProcessTree::residentKilobytesOf;
using ProcessTree::treeKilobytes;
const QString kPassword = QStringLiteral("web timeline pass 5");
constexpr int kSeedChunk = 10000;
// As many rows as the timeline draws before the user scrolls.
constexpr int kFirstRows = 100;
constexpr int kWholeListMs = 300000;

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

const QString kRows = QStringLiteral("String(document.querySelectorAll('.binder-row').length)");

struct Figures {
    double firstRowsMs = -1;
    double wholeMs = -1;
    long firstRowsTreeKb = -1;
    long wholeTreeKb = -1;
    long wholeProgramKb = -1;
    int processes = 0;
    double floorMs = -1;
    long floorTreeKb = -1;
};

// The static page of the floor: the first rows as the timeline draws them.
bool writeFloorPage(const QString& path, const QString& css)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><style>" + css.toUtf8()
        + "</style></head><body><main><section id=\"timeline\"><h2>Timeline</h2><ul class=\"list\">";
    for (int i = 0; i < kFirstRows; ++i)
        html += QStringLiteral("<li class=\"binder-row\"><a class=\"binder-name\" href=\"#\">Binder %1</a>"
                               "<span class=\"summary\">Large Account created the binder</span><time>Dec 20, 2026, 03:30 PM</time></li>")
                    .arg(i + 1)
                    .toUtf8();
    html += "</ul></section></main></body></html>";
    return file.write(html) == html.size();
}

bool runOnce(int binders, const QString& root, Figures* out)
{
    ServiceProcess service(root + "/service");
    if (!service.start()) {
        std::fprintf(stderr, "the service did not start\n");
        return false;
    }
    DriverClient driver;
    if (!driver.connectTo(service.port()))
        return false;
    const QString email = QStringLiteral("web.large@example.test");
    const QString me = driver
                           .result(QStringLiteral("driver.createAccount"),
                                   args({{"email", email}, {"password", kPassword}, {"first_name", QStringLiteral("Large")}, {"last_name", QStringLiteral("Account")}}))
                           .value("user_id")
                           .toString();
    for (int seeded = 0; !me.isEmpty() && seeded < binders; seeded += kSeedChunk) {
        const int n = qMin(kSeedChunk, binders - seeded);
        if (driver.result(QStringLiteral("driver.seedBoards"), args({{"user_id", me}, {"count", n}})).value("created").toInt() != n) {
            std::fprintf(stderr, "seeding failed\n");
            return false;
        }
    }
    AppProcess app(root + "/app", QStringLiteral(RAVELO_APP_PATH), QStringLiteral(TRACER_PATH));
    if (me.isEmpty() || !app.signInThroughSdk(service.baseURL(), email, kPassword)) {
        std::fprintf(stderr, "the account or its sign-in failed\n");
        return false;
    }
    const quint16 port = freePort();
    QProcessEnvironment env = app.environment(service.baseURL());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_CHROMIUM_FLAGS", QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(port));

    QElapsedTimer clock;
    clock.start();
    if (!app.start(env, {}, QProcess::SeparateChannels))
        return false;
    const qint64 program = app.process().processId();
    PageInspector page(port);
    if (!waitFor([&] { return page.attach(QStringLiteral("#/timeline")); }, 60000)) {
        std::fprintf(stderr, "no timeline window\n");
        return false;
    }
    if (!waitFor([&] { return page.text(kRows).toInt() > 0; }, kWholeListMs)) {
        std::fprintf(stderr, "the timeline drew no row\n");
        return false;
    }
    out->firstRowsMs = double(clock.nsecsElapsed()) / 1e6;
    out->firstRowsTreeKb = treeKilobytes(program, &out->processes);
    // The whole list in: the loading line gone (a page without one drew its rows at the end).
    const QString whole = QStringLiteral(
        "(function () { var s = document.getElementById('timeline-loading');"
        " return String(!s || s.hidden); })()");
    if (!waitFor([&] { return page.text(whole) == QLatin1String("true"); }, kWholeListMs)) {
        std::fprintf(stderr, "the whole list never came\n");
        return false;
    }
    out->wholeMs = double(clock.nsecsElapsed()) / 1e6;
    settle(5000);
    out->wholeTreeKb = treeKilobytes(program, &out->processes);
    out->wholeProgramKb = residentKilobytesOf(QString::number(program));
    app.stop();
    service.stop();

    // The floor: the same first rows on a static page, in a minimal web engine window.
    QFile cssFile(QStringLiteral(RAVELO_SOURCE_DIR "/service/web/app.css"));
    const QString css = cssFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(cssFile.readAll()) : QString();
    const QString floorPage = root + "/floor.html";
    if (!writeFloorPage(floorPage, css))
        return false;
    const quint16 floorPort = freePort();
    QProcess floor;
    QProcessEnvironment floorEnv = env;
    floorEnv.insert("QTWEBENGINE_CHROMIUM_FLAGS",
                    QStringLiteral("--remote-debugging-address=127.0.0.1 --remote-debugging-port=%1").arg(floorPort));
    floor.setProcessEnvironment(floorEnv);
    clock.restart();
    floor.start(QStringLiteral(FLOOR_PATH), {floorPage});
    PageInspector floorInspector(floorPort);
    const bool floorDrawn = waitFor([&] { return floorInspector.attach(QStringLiteral("floor.html")); }, 60000)
        && waitFor([&] { return floorInspector.text(kRows).toInt() > 0; }, 60000);
    if (floorDrawn) {
        out->floorMs = double(clock.nsecsElapsed()) / 1e6;
        settle(5000);
        int processes = 0;
        out->floorTreeKb = treeKilobytes(floor.processId(), &processes);
    }
    stop(floor);
    return floorDrawn;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--binders")
            sizes.push_back(std::atoi(argv[i + 1]));
    if (sizes.empty())
        sizes = {10000, 100000};
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the bench needs an X display\n");
        return 1;
    }
    int failed = 0;
    for (const int binders : sizes) {
        QTemporaryDir dir;
        Figures f;
        if (!runOnce(binders, dir.path(), &f)) {
            std::fprintf(stderr, "%d binders: the run failed\n", binders);
            ++failed;
            continue;
        }
        std::printf("%d binders: start to the web timeline's first rows %.0f ms (floor, a static page of %d rows in a minimal "
                    "web engine window: %.0f ms, %.1fx); to the whole list in %.0f ms\n",
                    binders, f.firstRowsMs, kFirstRows, f.floorMs, f.firstRowsMs / f.floorMs, f.wholeMs);
        std::printf("%d binders: the tree with the timeline's window: %.1f MB at the first rows, %.1f MB with the whole list "
                    "(%d processes, the program itself %.1f MB, the web side %.1f MB; floor %.1f MB, %.2fx)\n",
                    binders, f.firstRowsTreeKb / 1024.0, f.wholeTreeKb / 1024.0, f.processes, f.wholeProgramKb / 1024.0,
                    (f.wholeTreeKb - f.wholeProgramKb) / 1024.0, f.floorTreeKb / 1024.0, double(f.wholeTreeKb) / double(f.floorTreeKb));
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}
