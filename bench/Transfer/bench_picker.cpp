// The binder picker of an account with 10,000 binders, reset as it is after
// every clip, recording and Upload File, beside a plain QListView and
// QTableView over the same 10,000 names in the same run: the time of a reset
// until it is drawn, the memory it keeps and the row cells it makes.
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/UserRegisterLoginModel.h"
#include "SDK/UserRegisterLoginModelDelegate.h"
#include "Support/ServiceProcess.h"
#include "Transfer/PZSelectionTopicCellView.h"
#include "Transfer/PZTopicSelectionViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QStringListModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {
// Times how long the picker, a list view and a table view take to reset and draw the same names,
// and how far each raises the process's memory. ManyBinders starts the service, seeds the account
// and signs in; the benchmark then builds one view after another and hands each to measure(). No
// event loop runs by itself here, so whatever waits for the service or for deferred deletion has
// to pump events. Each memory baseline is read just before its view is made, so the order of these
// steps decides what a figure includes.
constexpr int kBinders = 10000;
constexpr int kResets = 7;

class Quiet : public QObject, public QoBinderApp, public UserRegisterLoginModelDelegate {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    // Keeps the latest state only, which ManyBinders::start() polls while it pumps events.
    void onUserStateChanged(qint32 s) override { state = s; }
    qint32 state = 0;
};

qint64 rssKiB()
{
    // Resident memory as Linux reports it: "VmRSS:   20480 kB" loses its 6-character tag and gives
    // 20480. The result is -1 where it can't be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void settle()
{
    // processEvents() does not carry out deleteLater() by itself, so without this line dropped
    // objects would stay alive and count towards the memory kept.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Milliseconds of each reset, the view drawn after it.
std::vector<double> timeResets(QWidget* shown, const std::function<void()>& reset)
{
    std::vector<double> ms;
    for (int i = 0; i < kResets; ++i) {
        QElapsedTimer t;
        t.start();
        reset();
        settle();
        // repaint() draws at once, where update() would only queue it, so the drawing falls inside
        // the measured time.
        shown->repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return ms;
}

struct Figures {
    double resetMs = 0;
    double resetMaxMs = 0;
    // Growth since the baseline and not the whole process: 20480 KiB more gives 20.
    double keptMB = 0;
};

Figures measure(QWidget* shown, const std::function<void()>& reset, qint64 before)
{
    // The resets must run before memory is read below, so that the figure is what remains after
    // them.
    const std::vector<double> ms = timeResets(shown, reset);
    return {median(ms), *std::max_element(ms.begin(), ms.end()), (rssKiB() - before) / 1024.0};
}

// The service as a process with one account of kBinders binders, signed in through the SDK.
struct ManyBinders {
    // Members go in reverse order, so the session ends before the service and the folder is
    // removed last.
    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> service;
    DriverClient driver;
    Quiet quiet;
    std::unique_ptr<RiZevadoRED> session;

    bool start()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("service")));
        service = std::make_unique<ServiceProcess>(dir.filePath(QStringLiteral("service")));
        if (!service->start())
            return false;
        // Set before the session is made, whose constructor is given no address.
        qputenv("RAVELO_SERVICE_URL", service->baseURL().toUtf8());
        driver.connectTo(service->port());
        QJsonObject args;
        args.insert(QStringLiteral("email"), QStringLiteral("many@example.test"));
        args.insert(QStringLiteral("password"), QStringLiteral("bench pass 1"));
        args.insert(QStringLiteral("first_name"), QStringLiteral("Ma"));
        args.insert(QStringLiteral("last_name"), QStringLiteral("Ny"));
        const QString user = driver.result(QStringLiteral("driver.createAccount"), args).value(QStringLiteral("user_id")).toString();
        QJsonObject seed;
        seed.insert(QStringLiteral("user_id"), user);
        seed.insert(QStringLiteral("count"), kBinders);
        // A missing code reads as -1, so no proper answer counts as a failure too.
        if (driver.call(QStringLiteral("driver.seedBoards"), seed).value(QStringLiteral("code")).toInt(-1) != 0)
            return false;
        QDir().mkpath(dir.filePath(QStringLiteral("sdk")));
        session = std::make_unique<RiZevadoRED>(QStringLiteral("Ravelo Mac/2.1/305"), dir.filePath(QStringLiteral("sdk")), &quiet);
        UserRegisterLoginModel login(&quiet);
        login.loginUserWithEmail(QStringLiteral("many@example.test"), QStringLiteral("bench pass 1"));
        QElapsedTimer wait;
        wait.start();
        // The state changes only while events are processed, so this loop pumps them, for 60
        // seconds at most.
        while (quiet.state != 2 && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return quiet.state == 2;
    }
    ~ManyBinders()
    {
        // Null when start() gave up before making the session.
        if (session)
            session->cleanup();
    }
};

void BM_PickerResetBesideListView(benchmark::State& state)
{
    ManyBinders bench;
    if (!bench.start()) {
        state.SkipWithError("ravelo-service did not start, the binders were not made or the sign-in failed");
        return;
    }
    Figures picker, list, table;
    qint64 pickerCells = 0;
    for (auto _ : state) {
        // Read before the controller exists, so the picker's figure includes its view and its
        // loaded list.
        const qint64 before = rssKiB();
        auto controller = std::make_unique<PZTopicSelectionViewController>();
        QWidget* view = controller->view();
        view->resize(360, 400);
        view->show();
        QElapsedTimer wait;
        wait.start();
        // The binders arrive through events; timing sooner would measure a partly filled picker.
        while (controller->contentArray().size() < kBinders && wait.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (controller->contentArray().size() < kBinders) {
            state.SkipWithError("the picker did not list every binder");
            return;
        }
        picker = measure(
            view, [&] { controller->deselectAll(); }, before);
        // Counted after the last reset and while the view still exists.
        pickerCells = view->findChildren<PZSelectionTopicCellView*>().size();

        QStringList names;
        // Copied out first, as the entries may go with the controller. It is then released and
        // settled before the list view's baseline is read.
        for (const PZBoardEntityPtr& e : controller->contentArray())
            names.append(e->userBoard->getBoardName());
        controller.reset();
        settle();

        const qint64 listBefore = rssKiB();
        QStringListModel model;
        QListView listView;
        listView.setModel(&model);
        listView.resize(360, 400);
        listView.show();
        list = measure(
            &listView, [&] { model.setStringList(names); }, listBefore);

        // The list view is still alive here, so its memory is in this baseline and not charged to
        // the table.
        const qint64 tableBefore = rssKiB();
        QStringListModel tableModel;
        QTableView tableView;
        tableView.setModel(&tableModel);
        // The picker's row height, so both show about as many rows in 400 pixels.
        tableView.verticalHeader()->setDefaultSectionSize(PZSelectionTopicCellView::kRowHeight);
        tableView.resize(360, 400);
        tableView.show();
        table = measure(
            &tableView, [&] { tableModel.setStringList(names); }, tableBefore);
    }
    state.counters["binders"] = kBinders;
    state.counters["resets"] = kResets;
    state.counters["picker_reset_ms"] = picker.resetMs;
    state.counters["picker_reset_max_ms"] = picker.resetMaxMs;
    state.counters["picker_kept_MB"] = picker.keptMB;
    state.counters["picker_cells"] = double(pickerCells);
    state.counters["listview_reset_ms"] = list.resetMs;
    state.counters["listview_kept_MB"] = list.keptMB;
    state.counters["tableview_reset_ms"] = table.resetMs;
    state.counters["tableview_kept_MB"] = table.keptMB;
    // Above 1: the picker's reset is slower than the plain list view's.
    state.counters["picker_over_listview"] = list.resetMs > 0 ? picker.resetMs / list.resetMs : 0;
}
// One iteration is enough: measure() repeats the reset itself, and a further pass would overwrite
// the figures.
BENCHMARK(BM_PickerResetBesideListView)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed; no display is
    // needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
