// SIGTERM and SIGINT arrive as a Qt signal in the event loop instead of
// ending the process.
#include "Platform/PosixSignalWatcher.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>

class tst_SignalWatcher : public QObject {
    Q_OBJECT
private slots:
    void signalsArriveInTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalsArriveInTheEventLoop()
    {
        QFETCH(int, signal);
        PosixSignalWatcher watcher;
        QVERIFY(watcher.watch(SIGTERM));
        QVERIFY(watcher.watch(SIGINT));
        QSignalSpy received(&watcher, &PosixSignalWatcher::received);
        // Raised here, the process lives on; the report comes from the loop, not the handler.
        QCOMPARE(::raise(signal), 0);
        QCOMPARE(received.size(), 0);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.first().at(0).toInt(), signal);

        // Two at once are both told.
        ::raise(signal);
        ::raise(signal);
        QTRY_COMPARE(received.size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_SignalWatcher)
#include "tst_SignalWatcher.moc"
