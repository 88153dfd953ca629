// Folder zipping against `zip -r -6` on the same folder, the memory of
// uploading a 1 GB file through the transfer manager to ravelo-service, and
// that upload's time beside curl's to the same service, over several rounds.
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConnection.h"
#include "SDK/UserRegisterLoginModel.h"
#include "SDK/UserRegisterLoginModelDelegate.h"
#include "Support/ServiceProcess.h"
#include "Transfer/PZBaseTask.h"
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

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {
constexpr qint64 kMiB = 1024 * 1024;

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
    QRandomGenerator gen(seed);
    static const char* words[] = {"binder ", "upload ", "page ", "comment ", "meet ", "clip ", "folder ", "\n"};
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out.append(words[gen.bounded(8)]);
    out.resize(size);
    return out;
}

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
    const bool spread = files > 1000;
    qint64 total = 0;
    for (int i = 0; i < files; ++i) {
        const QString sub = QDir(folder).filePath(QStringLiteral("part%1").arg(i % 20));
        QDir().mkpath(sub);
        QFile f(QDir(sub).filePath(QStringLiteral("file%1.txt").arg(i)));
        f.open(QIODevice::WriteOnly);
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
        QFile::remove(dir.filePath(QStringLiteral("ours.zip")));
        QFile::remove(dir.filePath(QStringLiteral("theirs.zip")));
        QElapsedTimer t;
        t.start();
        if (!PZFolderZipper::zipFolder(folder, dir.filePath(QStringLiteral("ours.zip"))))
            state.SkipWithError("zipping failed");
        ours = t.nsecsElapsed() / 1e9;
        QProcess p;
        p.setWorkingDirectory(folder);
        t.restart();
        p.start(zip, {QStringLiteral("-r"), QStringLiteral("-6"), QStringLiteral("-q"), dir.filePath(QStringLiteral("theirs.zip")), QStringLiteral(".")});
        p.waitForFinished(-1);
        theirs = t.nsecsElapsed() / 1e9;
    }
    state.counters["files"] = files;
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
    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> service;
    DriverClient driver;
    Quiet quiet;
    std::unique_ptr<RiZevadoRED> session;
    QString boardId;

    bool start()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("service")));
        service = std::make_unique<ServiceProcess>(dir.filePath(QStringLiteral("service")));
        if (!service->start())
            return false;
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
        cap.insert(QStringLiteral("client_max_body_size"), double(4096 * kMiB));
        driver.call(QStringLiteral("driver.setCap"), cap);
        QJsonObject binder;
        binder.insert(QStringLiteral("user_id"), user);
        binder.insert(QStringLiteral("name"), QStringLiteral("Bench binder"));
        boardId = driver.result(QStringLiteral("driver.createBoard"), binder).value(QStringLiteral("board_id")).toString();
        QDir().mkpath(dir.filePath(QStringLiteral("sdk")));
        session = std::make_unique<RiZevadoRED>(QStringLiteral("Ravelo Mac/2.1/305"), dir.filePath(QStringLiteral("sdk")), &quiet);
        UserRegisterLoginModel login(&quiet);
        login.loginUserWithEmail(QStringLiteral("bench@example.test"), QStringLiteral("bench pass 1"));
        QElapsedTimer wait;
        wait.start();
        while (quiet.state != 2 && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        PZRevealInFolder::setRevealer([](const QString&) {});
        return quiet.state == 2 && !boardId.isEmpty();
    }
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
        const QByteArray block = sampleBytes(4 * kMiB, seed);
        for (qint64 left = size; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
        return file;
    }

    // One upload through the transfer manager, in seconds from the hand-in: until
    // the files are prepared and the request goes out, until the service's
    // answer has reached the task (its progress is whole), and until the
    // manager is idle again (the window faded, the task gone). All 0 on failure.
    struct ManagerTimes {
        double prepared = 0;
        double answered = 0;
        double idle = 0;
    };
    ManagerTimes uploadThroughManager(const QString& file)
    {
        PZUploadRequestManager manager;
        manager.setSession(session.get());
        ManagerTimes times;
        QElapsedTimer t;
        t.start();
        manager.uploadFiles({QUrl::fromLocalFile(file)}, {std::make_shared<CUserBoard>(boardId)});
        if (PZBaseTask* task = manager.taskArray().value(0)) {
            QObject::connect(task, &PZBaseTask::indeterminateChanged, task, [&](bool indeterminate) {
                if (!indeterminate && times.prepared == 0)
                    times.prepared = t.nsecsElapsed() / 1e9;
            });
            QObject::connect(task, &PZBaseTask::progressChanged, task, [&](double progress) {
                if (progress >= 1.0 && times.answered == 0)
                    times.answered = t.nsecsElapsed() / 1e9;
            });
        }
        QEventLoop loop;
        QObject::connect(&manager, &PZUploadRequestManager::taskRemoved, &loop, [&] {
            if (!manager.isRunning())
                loop.quit();
        });
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        if (manager.isRunning())
            loop.exec();
        if (!manager.taskArray().isEmpty() || times.answered == 0)
            return {};
        times.idle = t.nsecsElapsed() / 1e9;
        return times;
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
        session->connection()->request(QStringLiteral("upload.begin"), args, [&](const SdkReply& reply) {
            answered = true;
            path = reply.result.value(QStringLiteral("path")).toString();
        });
        QElapsedTimer wait;
        wait.start();
        while (!answered && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (path.isEmpty())
            return 0;
        QProcess curl;
        QElapsedTimer t;
        t.start();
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
        before = peakRssKiB();
        seconds = bench.uploadThroughManager(file).idle;
        peak = peakRssKiB();
    }
    QFile::remove(file);
    state.counters["file_MB"] = double(size) / kMiB;
    state.counters["rss_before_MB"] = before / 1024.0;
    state.counters["peak_rss_MB"] = peak / 1024.0;
    state.counters["upload_s"] = seconds;
}
BENCHMARK(BM_UploadOneGigabyteMemory)->Iterations(1)->Unit(benchmark::kSecond);

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One file of 1 GiB through the transfer manager and with curl, to the same
// service in the same run. One upload each says little on a shared machine:
// rounds (the argument), the medians and the spread of each round's ratio.
// The order alternates and each upload starts with the disk written out, so
// that neither meets the other's bytes still on their way to the disk.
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
    const int rounds = int(state.range(0));
    // Two files: the service keeps equal bytes once, which would spare the second its disk.
    const QString ourFile = bench.writeFile(QStringLiteral("ours.bin"), size, 11);
    const QString curlFile = bench.writeFile(QStringLiteral("curl.bin"), size, 12);
    std::vector<double> ours, curl, ratios, prepared, answered, afterAnswer, oursCpu, curlCpu;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            double curlSeconds = 0;
            SignedInService::ManagerTimes oursTimes;
            for (int turn = 0; turn < 2; ++turn) {
                ::sync();
                if ((turn == 0) == (round % 2 == 0)) {
                    // The service is a child that has not ended: only curl is counted.
                    const double children = cpuSeconds(RUSAGE_CHILDREN);
                    curlSeconds = bench.uploadWithCurl(curlFile);
                    curlCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - children);
                } else {
                    const double self = cpuSeconds(RUSAGE_SELF);
                    oursTimes = bench.uploadThroughManager(ourFile);
                    oursCpu.push_back(cpuSeconds(RUSAGE_SELF) - self);
                }
            }
            if (oursTimes.idle <= 0 || curlSeconds <= 0) {
                state.SkipWithError("an upload failed");
                break;
            }
            ours.push_back(oursTimes.idle);
            curl.push_back(curlSeconds);
            ratios.push_back(oursTimes.idle / curlSeconds);
            prepared.push_back(oursTimes.prepared);
            answered.push_back(oursTimes.answered);
            afterAnswer.push_back(oursTimes.idle - oursTimes.answered);
        }
    }
    QFile::remove(ourFile);
    QFile::remove(curlFile);
    state.counters["file_MB"] = double(size) / kMiB;
    state.counters["rounds"] = double(ours.size());
    state.counters["load1"] = loadAverage();
    // Medians over the rounds; ours until the manager is idle again.
    state.counters["ours_s"] = median(ours);
    state.counters["curl_s"] = median(curl);
    // The goal is at most 1.2: the ratio of the medians, and the spread of each round's own.
    state.counters["ours_over_curl"] = median(curl) > 0 ? median(ours) / median(curl) : 0;
    state.counters["round_ratio_min"] = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    state.counters["round_ratio_max"] = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    // Where ours goes: until the request leaves, until the answer, and after it.
    state.counters["ours_prepared_s"] = median(prepared);
    state.counters["ours_answered_s"] = median(answered);
    state.counters["ours_after_answer_s"] = median(afterAnswer);
    // The client's own work, every thread: the service's is in neither.
    state.counters["ours_cpu_s"] = median(oursCpu);
    state.counters["curl_cpu_s"] = median(curlCpu);
    for (size_t i = 0; i < ratios.size(); ++i)
        std::printf("round %zu: ours %.3f s (answered %.3f s), curl %.3f s, ratio %.3f\n", i + 1, ours[i], answered[i],
                    curl[i], ratios[i]);
}
BENCHMARK(BM_UploadAgainstCurl)->Arg(5)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
