/*
 * Drives NotificationCenter with plain QObjects as observers and senders, and reads the outcome
 * from what the handlers recorded. Each check follows its post with no event loop between, so
 * delivery has to happen inside postNotificationName. The cases cover the filter by name and
 * sender, an observer that is gone, and one destroyed while a post is under way.
 */
#include "Platform/NotificationCenter.h"

#include <QTest>

class tst_NotificationCenter : public QObject {
    Q_OBJECT
private slots:
    void deliversByNameAndSender();
    void observerGoneMeansNoCall();
    void handlerMayRemoveObservers();
};

void tst_NotificationCenter::deliversByNameAndSender()
{
    NotificationCenter center;
    QObject observer, senderA, senderB;
    QStringList seen;
    center.addObserver(&observer, "N", [&](const Notification& n) { seen << "any:" + n.userInfo.value("k").toString(); });
    center.addObserver(
        &observer, "N", [&](const Notification&) { seen << "fromA"; }, &senderA);
    center.addObserver(&observer, "Other", [&](const Notification&) { seen << "other"; });

    center.postNotificationName("N", &senderB, {{"k", "1"}});
    center.postNotificationName("N", &senderA, {{"k", "2"}});
    // The post from senderB passes only the handler with no sender; the one from senderA passes
    // both, in the order they were added.
    QCOMPARE(seen, (QStringList{"any:1", "any:2", "fromA"}));

    center.removeObserver(&observer, "N");
    center.postNotificationName("N", &senderA);
    center.postNotificationName("Other");
    QCOMPARE(seen.last(), QStringLiteral("other"));
    // Three entries from before plus "other": an "N" handler left behind would make it more.
    QCOMPARE(seen.size(), 4);
}

void tst_NotificationCenter::observerGoneMeansNoCall()
{
    NotificationCenter center;
    int calls = 0;
    {
        QObject observer;
        center.addObserver(&observer, "N", [&](const Notification&) { ++calls; });
        center.postNotificationName("N");
    }
    center.postNotificationName("N");
    QCOMPARE(calls, 1);
}

void tst_NotificationCenter::handlerMayRemoveObservers()
{
    NotificationCenter center;
    auto first = std::make_unique<QObject>();
    auto second = std::make_unique<QObject>();
    int secondCalls = 0;
    // Added first, so it runs first and destroys the second observer before its turn in the same
    // post.
    center.addObserver(first.get(), "N", [&](const Notification&) { second.reset(); });
    center.addObserver(second.get(), "N", [&](const Notification&) { ++secondCalls; });
    center.postNotificationName("N");
    QCOMPARE(secondCalls, 0);
}

QTEST_GUILESS_MAIN(tst_NotificationCenter)
#include "tst_NotificationCenter.moc"
