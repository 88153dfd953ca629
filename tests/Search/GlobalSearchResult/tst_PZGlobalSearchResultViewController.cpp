// The popover's search results as their host sees them: busy state in pairs,
// the reported height, the message and the remembered key.
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"

#include <QtTest>

namespace {

class UIRecorder : public PZGlobalSearchResultViewControllerUIDelegate {
public:
    QStringList calls;
    void globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*, double height) override
    {
        calls << QStringLiteral("height %1").arg(height);
    }
    void globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*) override { calls << "started"; }
    void globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*) override { calls << "finished"; }
};

}  // namespace

class tst_PZGlobalSearchResultViewController : public QObject {
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void newKeyWhileSearchingEndsOnce();
    void cleanupEndsTheBusyState();
    void resizeReportsAgain();
};

void tst_PZGlobalSearchResultViewController::search_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QString>("message");
    // Without a service the page is refused: the busy state ends, the label keeps its text.
    QTest::newRow("key, no service") << "plans" << QStringList{"started", "height 100"}
                                     << QStringList{"finished", "height 100"} << "Searching...";
    QTest::newRow("empty key") << "" << QStringList{"height 100"} << QStringList{} << "Searching...";
}

void tst_PZGlobalSearchResultViewController::search()
{
    QFETCH(QString, key);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, later);
    QFETCH(QString, message);
    UIRecorder ui;
    PZGlobalSearchResultViewController results(nullptr, &ui);
    results.searchContentForKey(key);
    QCOMPARE(ui.calls, atOnce);
    QCOMPARE(results.searchContentKey(), key);
    QCOMPARE(results.messageText(), "Searching...");
    // The outcome never arrives inside the call.
    QTRY_VERIFY(!results.isSearching());
    QCoreApplication::processEvents();
    QCOMPARE(ui.calls, atOnce + later);
    QCOMPARE(results.messageText(), message);
}

void tst_PZGlobalSearchResultViewController::newKeyWhileSearchingEndsOnce()
{
    UIRecorder ui;
    PZGlobalSearchResultViewController results(nullptr, &ui);
    results.searchContentForKey("pla");
    results.searchContentForKey("plans");
    QTRY_VERIFY(!results.isSearching());
    QCOMPARE(ui.calls.count("started"), 2);
    QCOMPARE(ui.calls.count("finished"), 1);
    QCOMPARE(ui.calls.last(), "height 100");
    QCOMPARE(results.searchContentKey(), "plans");
}

void tst_PZGlobalSearchResultViewController::cleanupEndsTheBusyState()
{
    UIRecorder ui;
    PZGlobalSearchResultViewController results(nullptr, &ui);
    results.searchContentForKey("plans");
    results.cleanup();
    QCOMPARE(ui.calls, (QStringList{"started", "height 100", "finished", "height 100"}));
    QCOMPARE(results.searchContentKey(), QString());
    QVERIFY(!results.isSearching());
    QCoreApplication::processEvents();
    QCOMPARE(ui.calls.count("finished"), 1);
    // Without a delegate nothing is told, and nothing breaks.
    results.setUIDelegate(nullptr);
    results.searchContentForKey("plans");
    QTRY_VERIFY(!results.isSearching());
    QCOMPARE(ui.calls.size(), 4);
}

void tst_PZGlobalSearchResultViewController::resizeReportsAgain()
{
    UIRecorder ui;
    PZGlobalSearchResultViewController results(nullptr, &ui);
    results.resizeContentWindow();
    QCOMPARE(ui.calls, QStringList{"height 100"});
}

QTEST_MAIN(tst_PZGlobalSearchResultViewController)
#include "tst_PZGlobalSearchResultViewController.moc"
