// Budget: a keystroke to its painted results within one frame (16 ms) over
// 10,000 binders, however many of them match. Measured from the key handed to
// the result controller to the window painted; beside it, the floor of the
// same run: a plain list view handed the same number of names and painted.
// Run on a display (scripts/with-test-env).
#include "SDK/CUserBoard.h"
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConversationStore.h"
#include "Search/PZGlobalSearchResultTableView.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchSdkSource.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QListView>
#include <QRandomGenerator>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kBinders = 10000;
const QStringList kWords{"Plan", "Review", "Design", "Budget", "Launch", "Équipe", "Sales", "Roadmap", "Hiring", "Ops"};

QString nameOf(int i)
{
    return QStringLiteral("%1 %2 %3").arg(kWords.at(i % kWords.size()), kWords.at((i / 10) % kWords.size())).arg(i);
}

class QuietApp : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32) override {}
};

// A session holding 10,000 binders, each with a cover picture on disk, as a
// long-used account has.
struct Account {
    QTemporaryDir dir;
    QuietApp app;
    std::unique_ptr<RiZevadoRED> session;
    Account()
    {
        session = std::make_unique<RiZevadoRED>(QStringLiteral("Ravelo Mac/2.1/305"), dir.filePath(QStringLiteral("sdk")), &app);
        // A small smooth picture, as a cover thumbnail is.
        QImage cover(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < cover.height(); ++y)
            for (int x = 0; x < cover.width(); ++x)
                cover.setPixel(x, y, qRgb(4 * x, 4 * y, 128));
        QRandomGenerator random(11);
        const QString coverPath = dir.filePath(QStringLiteral("cover.png"));
        if (!cover.save(coverPath))
            qFatal("cannot write the cover picture");
        for (int i = 0; i < kBinders; ++i)
            session->conversations()->registry().updateBoard(
                QJsonObject{{"id", QStringLiteral("B%1").arg(i)},
                            {"name", nameOf(i)},
                            {"thumbnail", coverPath},
                            {"last_feed_time", double(1'600'000'000'000 + random.bounded(100'000'000))},
                            {"updated_time", double(1'500'000'000'000)}});
    }
};

std::unique_ptr<Account> g_account;

// Two keys of about the same number of matches, typed in turn, so each
// keystroke is a new search.
struct Keys {
    QString a;
    QString b;
};

Keys keysFor(int64_t which)
{
    switch (which) {
    case 0:
        return {QStringLiteral("e"), QStringLiteral("a")};  // nearly every binder
    case 1:
        return {QStringLiteral("design"), QStringLiteral("budget")};  // about a fifth
    default:
        return {QStringLiteral("design 5"), QStringLiteral("budget 5")};  // a few hundred
    }
}

// Counts the paints of one widget, to be sure a figure includes one.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void paintNow(QWidget& window)
{
    QCoreApplication::sendPostedEvents();
    window.repaint();
    // Rows that went are deleted, as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool showAndPaint(QWidget& window)
{
    window.resize(420, 700);
    window.show();
    QElapsedTimer clock;
    clock.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    paintNow(window);
    return window.windowHandle() && window.windowHandle()->isExposed();
}

void keystrokeToPaint(benchmark::State& state)
{
    const Keys keys = keysFor(state.range(0));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* results = new PZGlobalSearchResultViewController(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, nullptr, &window);
    layout->addWidget(results);
    if (!showAndPaint(window))
        return state.SkipWithError("the window was never shown");
    results->searchContentForKey(keys.a);
    paintNow(window);
    PaintCounter painted(results->resultTableView()->viewport());
    bool flip = false;
    QElapsedTimer split;
    qint64 searchNs = 0;
    qint64 afterNs = 0;
    for (auto _ : state) {
        split.start();
        results->searchContentForKey(flip ? keys.a : keys.b);
        searchNs += split.nsecsElapsed();
        paintNow(window);
        flip = !flip;
        // What the keystroke leaves for the loop's next turn, after the paint:
        // run before the next key, as a typist's pause would, and shown apart.
        state.PauseTiming();
        split.start();
        QCoreApplication::processEvents();
        afterNs += split.nsecsElapsed();
        state.ResumeTiming();
    }
    if (painted.paints < int(state.iterations()))
        state.SkipWithError("a keystroke went unpainted");
    state.counters["matches"] = double(results->allBinderCount());
    // The share of the keystroke before the paint: matching and filling the rows.
    const double iterations = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["search_ms"] = double(searchNs) / 1e6 / iterations;
    state.counters["after_paint_ms"] = double(afterNs) / 1e6 / iterations;
}
BENCHMARK(keystrokeToPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The floor: as many names as matched, handed to a list view and painted.
void floorListViewToPaint(benchmark::State& state)
{
    const Keys keys = keysFor(state.range(0));
    QStringList names[2];
    for (int i = 0; i < kBinders; ++i) {
        const QString name = nameOf(i);
        if (name.contains(keys.a, Qt::CaseInsensitive))
            names[0] << name;
        if (name.contains(keys.b, Qt::CaseInsensitive))
            names[1] << name;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new QListView(&window);
    auto* model = new QStringListModel(&window);
    list->setUniformItemSizes(true);
    list->setModel(model);
    layout->addWidget(list);
    if (!showAndPaint(window))
        return state.SkipWithError("the window was never shown");
    PaintCounter painted(list->viewport());
    bool flip = false;
    for (auto _ : state) {
        model->setStringList(names[flip ? 0 : 1]);
        // The view lays its items out on a timer; here at once.
        list->doItemsLayout();
        paintNow(window);
        flip = !flip;
    }
    if (painted.paints < int(state.iterations()))
        state.SkipWithError("a change went unpainted");
    state.counters["matches"] = double(names[0].size());
}
BENCHMARK(floorListViewToPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    g_account = std::make_unique<Account>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_account.reset();
    return 0;
}
