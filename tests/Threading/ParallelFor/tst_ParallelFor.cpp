// parallelFor: every part once, all at the same time, the first on the
// caller's thread, and back only when all are done.
#include "Threading/ParallelFor.h"

#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class tst_ParallelFor : public QObject {
    Q_OBJECT
private slots:
    void runsEveryPartOnceAtTheSameTime_data();
    void runsEveryPartOnceAtTheSameTime();
};

void tst_ParallelFor::runsEveryPartOnceAtTheSameTime_data()
{
    QTest::addColumn<int>("parts");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("seven") << 7;
}

void tst_ParallelFor::runsEveryPartOnceAtTheSameTime()
{
    QFETCH(int, parts);
    std::mutex lock;
    std::condition_variable allThere;
    std::vector<int> runs(size_t(std::max(parts, 0)), 0);
    std::set<std::thread::id> threads;
    std::thread::id firstPartThread;
    int arrived = 0;
    bool together = true;
    parallelFor(parts, [&](int part) {
        std::unique_lock guard(lock);
        ++runs[size_t(part)];
        threads.insert(std::this_thread::get_id());
        if (part == 0)
            firstPartThread = std::this_thread::get_id();
        // Each part waits for all the others: parts run one after another would never all arrive.
        ++arrived;
        allThere.notify_all();
        if (!allThere.wait_for(guard, std::chrono::seconds(60), [&] { return arrived == parts; }))
            together = false;
    });
    // Every part has finished by the time the call returns.
    QCOMPARE(arrived, parts);
    QVERIFY(together);
    for (int part = 0; part < parts; ++part)
        QCOMPARE(runs[size_t(part)], 1);
    QCOMPARE(int(threads.size()), parts);
    if (parts > 0)
        QCOMPARE(firstPartThread, std::this_thread::get_id());
}

QTEST_GUILESS_MAIN(tst_ParallelFor)
#include "tst_ParallelFor.moc"
