// Budget: the local search of a keystroke under 5 ms over 10,000 binders.
// Each figure sits beside its floor measured in the same run: a plain
// case-insensitive scan of the names, and SQLite reading the names alone.
#include "Search/PZGlobalSearchResultRules.h"
#include "service/Stores/SearchStore.h"
#include "service/Stores/ServiceDatabase.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Two pairs of benchmarks search the same generated names for "design", each pair setting a fuller
// search beside a barer one. The local pair works on lists in memory; the service pair works on a
// temporary SQLite database filled by ServiceFixture. Both draw on nameOf, so their match counts
// can be compared, and all data is built before the timed loops begin.
constexpr int kBinders = 10000;
const QStringList kWords{"Plan", "Review", "Design", "Budget", "Launch", "Équipe", "Sales", "Roadmap", "Hiring", "Ops"};

// The last digit of i picks the first word and the tens digit the second, so 32 gives "Design
// Budget 32". A given word appears in 19 of every 100 names, which makes 1900 of the 10000 contain
// "design".
QString nameOf(int i)
{
    return QStringLiteral("%1 %2 %3").arg(kWords.at(i % kWords.size()), kWords.at((i / 10) % kWords.size())).arg(i);
}

QList<CUserBoardPtr> makeBinders()
{
    // The fixed seed gives the same feed times on every run, so any ordering by time has the same
    // work to do.
    QRandomGenerator random(11);
    QList<CUserBoardPtr> boards;
    for (int i = 0; i < kBinders; ++i)
        boards.append(CUserBoard::fromJson(QJsonObject{{"id", QStringLiteral("B%1").arg(i)},
                                                       {"name", nameOf(i)},
                                                       {"last_feed_time", double(1'600'000'000'000 + random.bounded(100'000'000))},
                                                       {"updated_time", double(1'500'000'000'000)}}));
    return boards;
}

void localSearch(benchmark::State& state)
{
    const QList<CUserBoardPtr> boards = makeBinders();
    qsizetype found = 0;
    for (auto _ : state) {
        found = PZGlobalSearchResultRules::matchingBinders(boards, QStringLiteral("design")).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(localSearch)->Unit(benchmark::kMillisecond);

void localFloorPlainScan(benchmark::State& state)
{
    QStringList names;
    for (int i = 0; i < kBinders; ++i)
        names << nameOf(i);
    for (auto _ : state) {
        qsizetype found = 0;
        for (const QString& name : std::as_const(names))
            found += name.contains(QLatin1String("design"), Qt::CaseInsensitive);
        // Keeps the compiler from dropping a scan whose count is not used otherwise.
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(localFloorPlainScan)->Unit(benchmark::kMillisecond);

// dir is declared before db, so the database object is destroyed before the folder holding its
// file is removed.
struct ServiceFixture {
    QTemporaryDir dir;
    ServiceDatabase db;
    ServiceFixture()
    {
        QString error;
        if (!db.open(dir.filePath(QStringLiteral("bench.sqlite")), &error))
            qFatal("database: %s", qPrintable(error));
        // One transaction covers all 23334 inserts; without it SQLite would commit each on its own
        // and the setup would take far longer.
        db.transaction();
        for (int i = 0; i < kBinders; ++i) {
            const QString id = QStringLiteral("B%1").arg(i);
            db.run(QStringLiteral("INSERT INTO boards(id, sequence, name, created_ms, updated_ms) VALUES(?, ?, ?, 1, ?)"),
                   {id, i + 1, nameOf(i), 1'500'000'000'000LL + i});
            // The user id has to match the one servicePage asks for, or these binders would not be
            // listed as that user's.
            db.run(QStringLiteral("INSERT INTO board_members(board_id, user_id, joined) VALUES(?, 'me', 1)"), {id});
            // A third of the binders, 3334, get a feed, timed later than any updated_ms, so the
            // activity query meets boards with and without one.
            if (i % 3 == 0)
                db.run(QStringLiteral("INSERT INTO feeds(board_id, sequence, type, at_ms) VALUES(?, 1, 102, ?)"),
                       {id, 1'600'000'000'000LL + i});
        }
        db.commit();
    }
};

void servicePage(benchmark::State& state)
{
    ServiceFixture fixture;
    SearchStore store(fixture.db);
    const QString folded = QStringLiteral("design");
    // Declared outside the loop for the counter, yet reset on each pass, so "matches" reports one
    // search and not the sum of all iterations.
    qint64 total = 0;
    for (auto _ : state) {
        // What the service does for a page: read the candidates, match, count.
        total = 0;
        for (const SearchStore::Binder& binder : store.listedBindersByActivity(QStringLiteral("me")))
            total += binder.name.contains(folded, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(total);
    }
    state.counters["matches"] = double(total);
}
BENCHMARK(servicePage)->Unit(benchmark::kMillisecond);

// Steps through every board row with no membership, ordering or matching, leaving the bare cost of
// the query and its rows.
void serviceFloorNamesOnly(benchmark::State& state)
{
    ServiceFixture fixture;
    for (auto _ : state) {
        ServiceQuery q = fixture.db.run(QStringLiteral("SELECT name FROM boards"));
        qsizetype rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(serviceFloorNamesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Qt's SQL drivers need an application object, so it exists before any fixture opens a
    // database.
    QCoreApplication app(argc, argv);
    // Takes the library's own flags, such as --benchmark_filter, out of argv before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
