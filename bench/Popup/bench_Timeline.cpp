// Budget: a change applied and re-sorted under 1 ms, a full reload under 20 ms,
// with 10,000 binders listed (some invitations and meets among them).
#include "Popup/PZTimelineList.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBinders = 10000;

QList<CUserBoardPtr> makeBinders()
{
    QRandomGenerator random(7);
    QList<CUserBoardPtr> boards;
    boards.reserve(kBinders);
    for (int i = 0; i < kBinders; ++i) {
        QJsonObject json{{"id", QStringLiteral("B%1").arg(i)},
                         {"unread", 1 + int(random.bounded(20))},
                         {"last_feed_time", double(1'600'000'000'000 + random.bounded(100'000'000))},
                         {"updated_time", double(1'500'000'000'000)}};
        if (i % 50 == 0)
            json.insert("status", 10);
        if (i % 97 == 0) {
            json.insert("is_meet", true);
            json.insert("created_time", double(1'600'000'000'000 + random.bounded(100'000'000)));
        }
        boards.append(CUserBoard::fromJson(json));
    }
    return boards;
}

// A timeline that only counts what it is told, as the table would.
class Sink : public PZTimelineModelDelegate {
public:
    qint64 unread = 0;
    void timelineUnreadCount(qint64 count) override { unread = count; }
};

void fullReload(benchmark::State& state)
{
    const QList<CUserBoardPtr> boards = makeBinders();
    Sink sink;
    PZTimelineList list(&sink);
    for (auto _ : state) {
        list.reload(boards);
        benchmark::DoNotOptimize(sink.unread);
    }
    state.counters["listed"] = double(list.count());
}
BENCHMARK(fullReload)->Unit(benchmark::kMillisecond);

// The oldest ordinary binder gets a new feed: its row moves to the top of its status.
void newFeedMovesBinder(benchmark::State& state)
{
    const QList<CUserBoardPtr> boards = makeBinders();
    Sink sink;
    PZTimelineList list(&sink);
    list.reload(boards);
    double now = 1'700'000'000'000;
    for (auto _ : state) {
        state.PauseTiming();
        const CUserBoardPtr oldest = list.boardAt(list.count() - 1);
        now += 1;
        oldest->applyJson(QJsonObject{{"last_feed_time", now}, {"unread", oldest->getUnreadFeedCount() + 1}}, nullptr);
        state.ResumeTiming();
        list.conversationUpdated(oldest);
        benchmark::DoNotOptimize(sink.unread);
    }
}
BENCHMARK(newFeedMovesBinder)->Unit(benchmark::kMicrosecond);

// A new binder arrives, and leaves again when it is read.
void createdAndRead(benchmark::State& state)
{
    Sink sink;
    PZTimelineList list(&sink);
    list.reload(makeBinders());
    double now = 1'800'000'000'000;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        now += 1;
        const CUserBoardPtr board = CUserBoard::fromJson(
            QJsonObject{{"id", QStringLiteral("N%1").arg(next++)}, {"unread", 1}, {"last_feed_time", now}});
        state.ResumeTiming();
        list.conversationCreated(board);
        state.PauseTiming();
        board->applyJson(QJsonObject{{"unread", 0}}, nullptr);
        state.ResumeTiming();
        list.conversationUpdated(board);
    }
}
BENCHMARK(createdAndRead)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
