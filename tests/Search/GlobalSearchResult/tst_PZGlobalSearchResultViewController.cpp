// The popover's search results as their host sees them: busy state in pairs,
// the reported height, the message and the remembered key.
#include "SDK/CUserBoard.h"
#include "SDK/QoBinderApp.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkConversationStore.h"
#include "Search/PZGlobalSearchResultItem.h"
#include "Search/PZGlobalSearchResultTableView.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Search/PZGlobalSearchSdkSource.h"
#include "Search/PZGlobalSearchResultViewControllerUIDelegate.h"
#include "Search/PZSearchBoardView.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Flattens the three callbacks into one list of strings, so a test can compare both their order
// and their number. The sender is ignored, which is enough while each test has a single
// controller.
class UIRecorder : public PZGlobalSearchResultViewControllerUIDelegate {
public:
    QStringList calls;
    void globalSearchResultViewControllerRefreshHeight(PZGlobalSearchResultViewController*, double height) override
    {
        // QString::arg writes a double in its shortest form, so 100.0 is recorded as "height 100",
        // the text the tests compare with.
        calls << QStringLiteral("height %1").arg(height);
    }
    void globalSearchResultViewControllerDidStartedSearch(PZGlobalSearchResultViewController*) override { calls << "started"; }
    void globalSearchResultViewControllerDidFinishedSearch(PZGlobalSearchResultViewController*) override { calls << "finished"; }
};

// Stands in for the application that the session is given; its callbacks do nothing, so changes of
// connection or user state have no effect on the test.
class QuietApp : public QoBinderApp {
public:
    void onConnected() override {}
    void onDisconnected() override {}
    void onUserStateChanged(qint32) override {}
};

// Counts what the table asks of the results, row by row.
class CountingResults : public PZGlobalSearchResultViewController {
public:
    // The last nullptr leaves out the UI delegate, as this test looks at the rows and not at the
    // calls to the host.
    CountingResults()
        : PZGlobalSearchResultViewController(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, nullptr)
    {
    }
    qint64 heightsAsked = 0;
    qint64 cellsAsked = 0;
    // Counts, then hands on to the real method, so the table still works with true heights and the
    // content height can be checked as well.
    double tableViewHeightOfRowInSection(PZSectionTableView* table, qint64 row, qint64 section) override
    {
        ++heightsAsked;
        return PZGlobalSearchResultViewController::tableViewHeightOfRowInSection(table, row, section);
    }
    QWidget* tableViewViewForRowInSection(PZSectionTableView* table, qint64 row, qint64 section) override
    {
        ++cellsAsked;
        return PZGlobalSearchResultViewController::tableViewViewForRowInSection(table, row, section);
    }
};

// Pads the number to five digits in base 10, so 42 gives "Binder 00042" and every name in the
// 10000 binder test has the same length.
QString binderName(int i)
{
    return QStringLiteral("Binder %1").arg(i, 5, 10, QLatin1Char('0'));
}

}  // namespace

class tst_PZGlobalSearchResultViewController : public QObject {
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void newKeyWhileSearchingEndsOnce();
    void cleanupEndsTheBusyState();
    void resizeReportsAgain();
    void manyMatchesMakeTheRowsShown();
};

// The column atOnce holds the calls recorded by the time searchContentForKey returns; later holds
// those added once the event loop has run.
void tst_PZGlobalSearchResultViewController::search_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("atOnce");
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<QString>("message");
    // Without a service the page is refused: the busy state ends, and with
    // nothing listed the label says so instead of "Searching...".
    QTest::newRow("key, no service") << "plans" << QStringList{"started", "height 100"}
                                     << QStringList{"finished", "height 100"} << "No search result";
    // An empty key reports a height but starts no search, so no "finished" may follow and the
    // message stays as it was.
    QTest::newRow("empty key") << "" << QStringList{"height 100"} << QStringList{} << "Searching...";
}

void tst_PZGlobalSearchResultViewController::search()
{
    QFETCH(QString, key);
    QFETCH(QStringList, atOnce);
    QFETCH(QStringList, later);
    QFETCH(QString, message);
    UIRecorder ui;
    PZGlobalSearchResultViewController results(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, &ui);
    results.searchContentForKey(key);
    // These checks must come before QTRY_VERIFY, which runs the event loop and would let the
    // outcome in.
    QCOMPARE(ui.calls, atOnce);
    QCOMPARE(results.searchContentKey(), key);
    QCOMPARE(results.messageText(), "Searching...");
    // The outcome never arrives inside the call.
    QTRY_VERIFY(!results.isSearching());
    // QTRY_VERIFY stops as soon as its condition holds, so one more pass lets a surplus call show
    // up before the exact comparison.
    QCoreApplication::processEvents();
    QCOMPARE(ui.calls, atOnce + later);
    QCOMPARE(results.messageText(), message);
}

// No events run between the two searches, so the second key arrives while the first is still busy.
// Each key reports a start, but the busy state ends once, for the last key: a host must not count
// starts against finishes.
void tst_PZGlobalSearchResultViewController::newKeyWhileSearchingEndsOnce()
{
    UIRecorder ui;
    PZGlobalSearchResultViewController results(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, &ui);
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
    PZGlobalSearchResultViewController results(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, &ui);
    results.searchContentForKey("plans");
    results.cleanup();
    // The list stands in parentheses because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces. All four calls are there before any event runs,
    // so cleanup itself ends the busy state.
    QCOMPARE(ui.calls, (QStringList{"started", "height 100", "finished", "height 100"}));
    QCOMPARE(results.searchContentKey(), QString());
    QVERIFY(!results.isSearching());
    // Gives the abandoned search a chance to deliver its outcome, which must not report a second
    // finish.
    QCoreApplication::processEvents();
    QCOMPARE(ui.calls.count("finished"), 1);
    // Without a delegate nothing is told, and nothing breaks.
    results.setUIDelegate(nullptr);
    results.searchContentForKey("plans");
    QTRY_VERIFY(!results.isSearching());
    // The four calls from before remain the only ones, though another search has run to its end.
    QCOMPARE(ui.calls.size(), 4);
}

// A resize reports the height even when nothing has been searched.
void tst_PZGlobalSearchResultViewController::resizeReportsAgain()
{
    UIRecorder ui;
    PZGlobalSearchResultViewController results(std::make_unique<PZGlobalSearchSdkSource>(), nullptr, &ui);
    results.resizeContentWindow();
    QCOMPARE(ui.calls, QStringList{"height 100"});
}

void tst_PZGlobalSearchResultViewController::manyMatchesMakeTheRowsShown()
{
    QTemporaryDir dir;
    // The directory and the app are declared before the session that uses them, so they are
    // destroyed after it.
    QuietApp app;
    RiZevadoRED session(QStringLiteral("Ravelo Mac/2.1/305"), dir.filePath(QStringLiteral("sdk")), &app);
    constexpr int kBinders = 10000;
    // The first one newest: the list shows them in this order.
    for (int i = 0; i < kBinders; ++i)
        session.conversations()->registry().updateBoard(
            QJsonObject{{"id", QStringLiteral("B%1").arg(i)}, {"name", binderName(i)}, {"last_feed_time", double(100000 - i)}});

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Needs no delete: adding it to the layout makes it a child of the window, which destroys it.
    auto* results = new CountingResults;
    layout->addWidget(results);
    window.resize(420, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Showing the window may already have asked for rows, so the counters start again just before
    // the search.
    results->heightsAsked = 0;
    results->cellsAsked = 0;
    results->searchContentForKey(QStringLiteral("binder"));
    QCoreApplication::processEvents();

    QCOMPARE(results->allBinderCount(), kBinders);
    // The extra row is the section's header, 28 high, above binder rows of 50 each: 28 + 10000 *
    // 50 = 500028.
    QCOMPARE(results->resultTableView()->numberOfRows(), kBinders + 1);
    QCOMPARE(results->resultTableView()->contentHeight(), 28 + kBinders * 50);
    // A 700 pixel window shows some fourteen rows of 50: what is asked and made
    // stays near that, not at the matches.
    const PZGlobalSearchResultSectionItemPtr binders = results->sections().at(0);
    // The list reports its full size while madeCount, checked below, stays small: items are made
    // when asked for, not when counted.
    QCOMPARE(binders->allSubItems.size(), kBinders);
    QVERIFY2(results->heightsAsked < 100, qPrintable(QString::number(results->heightsAsked)));
    QVERIFY2(results->cellsAsked < 100, qPrintable(QString::number(results->cellsAsked)));
    QVERIFY2(binders->allSubItems.madeCount() < 100, qPrintable(QString::number(binders->allSubItems.madeCount())));

    // A row scrolled to shows its own binder.
    PZGlobalSearchResultTableView* table = results->resultTableView();
    // Goes to the last row, the middle and the first. Row 0 is the header, so binder i sits at row
    // i + 1: row 5000 must show "Binder 04999" with the id "B4999".
    for (const qint64 row : {qint64(kBinders), qint64(5000), qint64(1)}) {
        table->scrollRowToVisible(row);
        auto* cell = qobject_cast<PZSearchBoardView*>(table->viewAtColumnRow(0, row, false));
        QVERIFY(cell);
        QCOMPARE(cell->textField()->text(), binderName(int(row) - 1));
        const auto item = std::dynamic_pointer_cast<PZGlobalSearchResultItem>(binders->allSubItems.at(row - 1));
        QCOMPARE(item->object<CUserBoard>()->getBoardId(), QStringLiteral("B%1").arg(row - 1));
    }
    // The limit is higher than before the scrolling, as each of the three places can add a
    // windowful of items, still far from 10000.
    QVERIFY2(binders->allSubItems.madeCount() < 200, qPrintable(QString::number(binders->allSubItems.madeCount())));
}

// Supplies main with the application object that must exist before any widget is made. The moc
// file is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(tst_PZGlobalSearchResultViewController)
#include "tst_PZGlobalSearchResultViewController.moc"
