// Folder zipping against `zip -r -6` on the same folder, and the memory of
// uploading a 1 GB file through the transfer manager to ravelo-service.
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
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

#include <thread>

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

void BM_UploadOneGigabyteMemory(benchmark::State& state)
{
    QTemporaryDir dir;
    ServiceProcess service(dir.filePath(QStringLiteral("service")));
    QDir().mkpath(dir.filePath(QStringLiteral("service")));
    if (!service.start()) {
        state.SkipWithError("ravelo-service did not start");
        return;
    }
    qputenv("RAVELO_SERVICE_URL", service.baseURL().toUtf8());
    DriverClient driver;
    driver.connectTo(service.port());
    QJsonObject args;
    args.insert(QStringLiteral("email"), QStringLiteral("bench@example.test"));
    args.insert(QStringLiteral("password"), QStringLiteral("bench pass 1"));
    args.insert(QStringLiteral("first_name"), QStringLiteral("Ben"));
    args.insert(QStringLiteral("last_name"), QStringLiteral("Ch"));
    const QString user = driver.result(QStringLiteral("driver.createAccount"), args).value(QStringLiteral("user_id")).toString();
    QJsonObject cap;
    cap.insert(QStringLiteral("user_id"), user);
    cap.insert(QStringLiteral("client_max_body_size"), double(2048 * kMiB));
    driver.call(QStringLiteral("driver.setCap"), cap);

    QJsonObject binder;
    binder.insert(QStringLiteral("user_id"), user);
    binder.insert(QStringLiteral("name"), QStringLiteral("Bench binder"));
    const QString boardId = driver.result(QStringLiteral("driver.createBoard"), binder).value(QStringLiteral("board_id")).toString();
    const qint64 size = 1024 * kMiB;
    const QString file = dir.filePath(QStringLiteral("one gigabyte.bin"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        const QByteArray block = sampleBytes(4 * kMiB, 7);
        for (qint64 left = size; left > 0; left -= block.size())
            f.write(block.constData(), std::min<qint64>(left, block.size()));
    }

    Quiet quiet;
    QDir().mkpath(dir.filePath(QStringLiteral("sdk")));
    RiZevadoRED session(QStringLiteral("Ravelo Mac/2.1/305"), dir.filePath(QStringLiteral("sdk")), &quiet);
    UserRegisterLoginModel login(&quiet);
    login.loginUserWithEmail(QStringLiteral("bench@example.test"), QStringLiteral("bench pass 1"));
    QElapsedTimer wait;
    wait.start();
    while (quiet.state != 2 && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    PZRevealInFolder::setRevealer([](const QString&) {});

    qint64 before = 0;
    qint64 peak = 0;
    double seconds = 0;
    for (auto _ : state) {
        PZUploadRequestManager manager;
        manager.setSession(&session);
        resetPeakRss();
        before = peakRssKiB();
        QElapsedTimer t;
        t.start();
        manager.uploadFiles({QUrl::fromLocalFile(file)}, {std::make_shared<CUserBoard>(boardId)});
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!manager.isRunning() || t.elapsed() > 600000)
                loop.quit();
        });
        poll.start(20);
        loop.exec();
        seconds = t.nsecsElapsed() / 1e9;
        peak = peakRssKiB();
    }
    state.counters["file_MB"] = double(size) / kMiB;
    state.counters["rss_before_MB"] = before / 1024.0;
    state.counters["peak_rss_MB"] = peak / 1024.0;
    state.counters["upload_s"] = seconds;
    session.cleanup();
}
BENCHMARK(BM_UploadOneGigabyteMemory)->Iterations(1)->Unit(benchmark::kSecond);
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
