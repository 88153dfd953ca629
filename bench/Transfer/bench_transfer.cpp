// Folder zipping against `zip -r -6` on the same folder, the memory of
// uploading a 1 GB file through the transfer manager to ravelo-service, and
// that upload's time beside curl's to the same service.
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/UserRegisterLoginModel.h"
#include "SDK/UserRegisterLoginModelDelegate.h"
#include "Support/ServiceProcess.h"
#include "Transfer/PZFolderZipper.h"
#include "Transfer/PZRevealInFolder.h"
#include "Transfer/PZUploadRequestManager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>
#include <thread>

#include <sys/resource.h>

namespace {
constexpr qint64 kMiB = 1024 * 1024;

// Stands in for the application on both SDK callback interfaces. It ignores connection changes and
// keeps only the latest user state, which SignedInService::start() polls while it pumps events.
class Quiet : public QObject, public QoBinderApp, public UserRegisterLoginModelDelegate {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32 s) override { state = s; }
    qint32 state = 0;
};

// Text-like content, so that deflating it has work to do.
QByteArray sampleBytes(qint64 size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so figures from different runs compare equal
    // work, while different seeds give different content.
    QRandomGenerator gen(seed);
    static const char* words[] = {"binder ", "upload ", "page ", "comment ", "meet ", "clip ", "folder ", "\n"};
    QByteArray out;
    out.reserve(size);
    // Whole words are appended until the size is reached or passed, and the resize then cuts the
    // surplus. For size 10, "binder " and "upload " make 14 bytes, cut to 10.
    while (out.size() < size)
        out.append(words[gen.bounded(8)]);
    out.resize(size);
    return out;
}

// Reads the kernel's high-water mark of this process's resident memory, in KiB, or -1 when it
// can't be read. The mark covers the whole life of the process unless resetPeakRss() is called
// first.
qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Writing 5 to clear_refs lowers the high-water mark to the current resident size. If the file
// can't be opened the old mark stays, and a later peak may belong to earlier work.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// CPU seconds (user and system) of this process, all its threads, or of its
// children that have ended.
double cpuSeconds(int who)
{
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have ended and been waited for, so a child's time
    // shows up in one step, after its waitForFinished().
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The machine's load over the last minute, printed beside the figures.
double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

// Arguments: how many files, and their largest size (sizes spread below it).
void BM_ZipFolderAgainstZip(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Docs"));
    const int files = int(state.range(0));
    const qint64 largest = state.range(1);
    // Only the larger run spreads its sizes. With exactly 1000 files this is false and each file
    // has the full 100 KiB, about 97.7 MiB in total.
    const bool spread = files > 1000;
    qint64 total = 0;
    for (int i = 0; i < files; ++i) {
        // Files are dealt over twenty subfolders, so both zippers have to walk a tree: file 0 and
        // file 20 both land in part0.
        const QString sub = QDir(folder).filePath(QStringLiteral("part%1").arg(i % 20));
        QDir().mkpath(sub);
        QFile f(QDir(sub).filePath(QStringLiteral("file%1.txt").arg(i)));
        f.open(QIODevice::WriteOnly);
        // The multiplication scatters sizes over 1 to `largest` without randomness, and the added
        // 1 rules out empty files. With 8192 as the largest, file 0 gets 1 byte, file 1 gets 7920
        // and file 2 gets 7647.
        const qint64 size = spread ? 1 + (qint64(i) * 7919) % largest : largest;
        total += size;
        f.write(sampleBytes(size, quint32(i)));
    }
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty()) {
        state.SkipWithError("zip is not installed");
        return;
    }
    double ours = 0;
    double theirs = 0;
    for (auto _ : state) {
        // Both archives go before each pass, because zip updates an archive it finds instead of
        // starting a new one, which would change the work being timed.
        QFile::remove(dir.filePath(QStringLiteral("ours.zip")));
        QFile::remove(dir.filePath(QStringLiteral("theirs.zip")));
        QElapsedTimer t;
        t.start();
        if (!PZFolderZipper::zipFolder(folder, dir.filePath(QStringLiteral("ours.zip"))))
            state.SkipWithError("zipping failed");
        // Overwritten on each pass, so the counters report the last of the three iterations and
        // not a mean. The benchmark's own time covers both zippers together.
        ours = t.nsecsElapsed() / 1e9;
        QProcess p;
        // Running inside the folder lets "." name its content, so the entries are stored relative
        // to it.
        p.setWorkingDirectory(folder);
        t.restart();
        p.start(zip, {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), dir.filePath(QStringLiteral("theirs.zip")), QStringLiteral(".")});
        // No time limit: the default of 30 seconds could cut a slow run short. The measured time
        // includes starting the process.
        p.waitForFinished(-1);
        theirs = t.nsecsElapsed() / 1e9;
    }
    state.counters["files"] = files;
    // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1. The
    // figure describes the machine and is not asked of the zipper.
    state.counters["workers"] = std::max(1u, std::thread::hardware_concurrency());
    state.counters["load1"] = loadAverage();
    state.counters["folder_MB"] = double(total) / kMiB;
    state.counters["ours_s"] = ours;
    state.counters["zip_s"] = theirs;
    // Above 1: faster than zip -r -6.
    state.counters["zip_over_ours"] = ours > 0 ? theirs / ours : 0;
    state.counters["ours_MB"] = QFileInfo(dir.filePath(QStringLiteral("ours.zip"))).size() / double(kMiB);
    state.counters["zip_MB"] = QFileInfo(dir.filePath(QStringLiteral("theirs.zip"))).size() / double(kMiB);
}
BENCHMARK(BM_ZipFolderAgainstZip)->Args({1000, 100 * 1024})->Args({10876, 8 * 1024})->Iterations(3)->Unit(benchmark::kSecond);

// The service as a process, one user signed in through the SDK and one binder.
struct SignedInService {
    // Members are destroyed in reverse order, so the folder must stay first: the service and the
    // session keep their files in it. For the same reason `quiet` stands before `session`, which
    // holds a pointer to it.
    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> service;
    DriverClient driver;
    Quiet quiet;
    std::unique_ptr<RiZevadoRED> session;
    QString boardId;

    // Builds the chain in the order its parts depend on: service, account, size limit, binder,
    // session, sign-in. Returns true only when the user state reached 2 and the binder has an id.
    bool start()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("service")));
        service = std::make_unique<ServiceProcess>(dir.filePath(QStringLiteral("service")));
        if (!service->start())
            return false;
        // Set before the session is made, since the session's constructor is given no address. The
        // driver gets the port directly.
        qputenv("RAVELO_SERVICE_URL", service->baseURL().toUtf8());
        driver.connectTo(service->port());
        QJsonObject args;
        args.insert(QStringLiteral("email"), QStringLiteral("bench@example.test"));
        args.insert(QStringLiteral("password"), QStringLiteral("bench pass 1"));
        args.insert(QStringLiteral("first_name"), QStringLiteral("Ben"));
        args.insert(QStringLiteral("last_name"), QStringLiteral("Ch"));
        const QString user = driver.result(QStringLiteral("driver.createAccount"), args).value(QStringLiteral("user_id")).toString();
        QJsonObject cap;
        cap.insert(QStringLiteral("user_id"), user);
        // 4096 MiB is 4294967296, four times the file uploaded here and too large for a 32-bit
        // integer. A double holds it exactly.
        cap.insert(QStringLiteral("client_max_body_size"), double(4096 * kMiB));
        driver.call(QStringLiteral("driver.setCap"), cap);
        QJsonObject binder;
        binder.insert(QStringLiteral("user_id"), user);
        binder.insert(QStringLiteral("name"), QStringLiteral("Bench binder"));
        boardId = driver.result(QStringLiteral("driver.createBoard"), binder).value(QStringLiteral("board_id")).toString();
        QDir().mkpath(dir.filePath(QStringLiteral("sdk")));
        session = std::make_unique<RiZevadoRED>(QStringLiteral("Ravelo Mac/2.1/305"), dir.filePath(QStringLiteral("sdk")), &quiet);
        UserRegisterLoginModel login(&quiet);
        // Must match the account created above. `login` stays in scope through the wait below, so
        // it is still there when the answer arrives.
        login.loginUserWithEmail(QStringLiteral("bench@example.test"), QStringLiteral("bench pass 1"));
        QElapsedTimer wait;
        wait.start();
        // The state changes through a callback, so events have to be processed while waiting; a
        // plain sleep would hold the answer back. After 10 seconds the sign-in counts as failed.
        while (quiet.state != 2 && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // An empty revealer keeps a finished transfer from opening a file manager during the
        // benchmark.
        PZRevealInFolder::setRevealer([](const QString&) {});
        return quiet.state == 2 && !boardId.isEmpty();
    }
    // The session is cleaned up while the service and `quiet` still exist. It is null when start()
    // gave up before making it.
    ~SignedInService()
    {
        if (session)
            session->cleanup();
    }

    QString writeFile(const QString& name, qint64 size, quint32 seed)
    {
        const QString file = dir.filePath(name);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        // One 4 MiB block is written over and over, so making a 1 GiB file takes 256 writes and
        // never holds the whole file in memory.
        const QByteArray block = sampleBytes(4 * kMiB, seed);
        // The last write is cut to what is left: 10 MiB goes out as 4, 4 and 2. A size of zero
        // leaves an empty file.
        for (qint64 left = size; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
        return file;
    }

    // Seconds until the transfer manager has sent `file` into the binder; 0 on failure.
    double uploadThroughManager(const QString& file)
    {
        // A new manager for each call, so that the task list checked at the end holds nothing from
        // an earlier upload.
        PZUploadRequestManager manager;
        manager.setSession(session.get());
        QElapsedTimer t;
        t.start();
        manager.uploadFiles({QUrl::fromLocalFile(file)}, {std::make_shared<CUserBoard>(boardId)});
        QEventLoop loop;
        QTimer poll;
        // The loop keeps events flowing for the transfer while the timer looks every 5 ms whether
        // it has ended, so the result can be a few milliseconds long. Ten minutes is the limit.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!manager.isRunning() || t.elapsed() > 600000)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        // A task still in the list means the upload failed or ran out of time.
        return manager.taskArray().isEmpty() ? t.nsecsElapsed() / 1e9 : 0;
    }

    // Seconds curl takes to send `file` as the body of an upload the session asked for; 0 on failure.
    double uploadWithCurl(const QString& file)
    {
        QString path;
        QJsonObject args;
        args.insert(QStringLiteral("board_id"), boardId);
        args.insert(QStringLiteral("kind"), QStringLiteral("document"));
        args.insert(QStringLiteral("name"), QFileInfo(file).fileName() + QStringLiteral(" by curl"));
        args.insert(QStringLiteral("size"), double(QFileInfo(file).size()));
        bool answered = false;
        // The session only asks for the upload and learns its path; curl then sends the bytes.
        // This exchange happens before the clock starts and is not in curl's time.
        session->connection()->request(QStringLiteral("upload.begin"), args, [&](const SdkReply& reply) {
            answered = true;
            path = reply.result.value(QStringLiteral("path")).toString();
        });
        QElapsedTimer wait;
        wait.start();
        while (!answered && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Covers both a reply without a path and no reply within 10 seconds.
        if (path.isEmpty())
            return 0;
        QProcess curl;
        QElapsedTimer t;
        t.start();
        // -T streams the file from disk but would use PUT, hence -X POST. The empty Expect header
        // stops curl from waiting for a 100 Continue. The body goes to /dev/null, which leaves
        // only the status code on standard output.
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"), QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"), QStringLiteral("Expect:"), QStringLiteral("-H"), QStringLiteral("Content-Type: application/octet-stream"), QStringLiteral("-T"), file, service->baseURL() + path});
        curl.waitForFinished(-1);
        const double seconds = t.nsecsElapsed() / 1e9;
        return curl.readAllStandardOutput().trimmed() == "201" ? seconds : 0;
    }
};

void BM_UploadOneGigabyteMemory(benchmark::State& state)
{
    SignedInService bench;
    if (!bench.start()) {
        state.SkipWithError("ravelo-service did not start or the sign-in failed");
        return;
    }
    const qint64 size = 1024 * kMiB;
    const QString file = bench.writeFile(QStringLiteral("one gigabyte.bin"), size, 7);
    qint64 before = 0;
    qint64 peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        resetPeakRss();
        // Read straight after the reset, the peak equals the current resident size, which makes it
        // the baseline for the upload.
        before = peakRssKiB();
        seconds = bench.uploadThroughManager(file);
        // Counts this process alone, with the SDK and the manager in it; the service runs in its
        // own process.
        peak = peakRssKiB();
    }
    QFile::remove(file);
    state.counters["file_MB"] = double(size) / kMiB;
    state.counters["rss_before_MB"] = before / 1024.0;
    state.counters["peak_rss_MB"] = peak / 1024.0;
    state.counters["upload_s"] = seconds;
}
BENCHMARK(BM_UploadOneGigabyteMemory)->Iterations(1)->Unit(benchmark::kSecond);

// One file of 1 GiB through the transfer manager (its copy into the task's
// folder included) and with curl, to the same service in the same run.
void BM_UploadAgainstCurl(benchmark::State& state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    SignedInService bench;
    if (!bench.start()) {
        state.SkipWithError("ravelo-service did not start or the sign-in failed");
        return;
    }
    const qint64 size = 1024 * kMiB;
    // Two files: the service keeps equal bytes once, which would spare the second its disk.
    const QString ourFile = bench.writeFile(QStringLiteral("ours.bin"), size, 11);
    const QString curlFile = bench.writeFile(QStringLiteral("curl.bin"), size, 12);
    double ours = 0;
    double curl = 0;
    double oursCpu = 0;
    double curlCpu = 0;
    for (auto _ : state) {
        // The service is a child that has not ended: only curl is counted.
        const double children = cpuSeconds(RUSAGE_CHILDREN);
        curl = bench.uploadWithCurl(curlFile);
        // uploadWithCurl() has waited for curl to end, so its CPU time is now in the children's
        // total and the difference is curl's share.
        curlCpu = cpuSeconds(RUSAGE_CHILDREN) - children;
        const double self = cpuSeconds(RUSAGE_SELF);
        ours = bench.uploadThroughManager(ourFile);
        oursCpu = cpuSeconds(RUSAGE_SELF) - self;
        // Both upload methods return 0 on failure, so a failed run is reported as an error and not
        // as a very fast one.
        if (ours <= 0 || curl <= 0)
            state.SkipWithError("an upload failed");
    }
    QFile::remove(ourFile);
    QFile::remove(curlFile);
    state.counters["file_MB"] = double(size) / kMiB;
    state.counters["load1"] = loadAverage();
    state.counters["ours_s"] = ours;
    state.counters["curl_s"] = curl;
    // The client's own work, every thread: the service's is in neither.
    state.counters["ours_cpu_s"] = oursCpu;
    state.counters["curl_cpu_s"] = curlCpu;
    // The goal is at most 1.2.
    state.counters["ours_over_curl"] = curl > 0 ? ours / curl : 0;
}
BENCHMARK(BM_UploadAgainstCurl)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first. It
    // lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must outlive the benchmarks, whose waits and transfers depend on its event handling.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
