// The popover's top bar: the typing delay, the recent searches, the toolbar
// moves between the timeline and the search results, and what reaches the
// delegate.
#include "../../Helpers/Views/PictureViews/ReferenceImage.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Helpers/Views/PZGridView.h"
#include "Helpers/Views/PZSearchField.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"
#include "Helpers/Views/SearchFieldSpinner.h"
#include "Popup/PZOpenTimelineButton.h"
#include "Popup/PZSearchRecents.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Search/PZGlobalSearchResultViewController.h"
#include "Popup/PZStatusItemPopupTopViewController.h"
#include "Popup/PZStatusItemPopupTopViewControllerDelegate.h"
#include "Popup/PZStatusItemPopupViewController.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QApplication>
#include <QtTest>

#include <memory>

namespace {

// Records which of the delegate's operations arrived, in order.
class TopDelegate : public PZStatusItemPopupTopViewControllerDelegate {
public:
    // One word per operation in arrival order. Tests compare the whole list, so a repeated or
    // unexpected call fails them too.
    QStringList calls;
    // Size requests are kept apart from calls, so a resize never disturbs a comparison of the menu
    // and logo operations.
    QList<QSizeF> sizes;
    void statusItemPopupTopViewControllerOpenPreference(PZStatusItemPopupTopViewController*) override { calls << "preference"; }
    void statusItemPopupTopViewControllerClose(PZStatusItemPopupTopViewController*) override { calls << "close"; }
    void statusItemPopupTopViewControllerAbout(PZStatusItemPopupTopViewController*) override { calls << "about"; }
    void statusItemPopupTopViewControllerLogout(PZStatusItemPopupTopViewController*) override { calls << "logout"; }
    void statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*) override { calls << "web"; }
    void statusItemPopupTopViewControllerResizeContent(PZStatusItemPopupTopViewController*, const QSizeF& size) override
    {
        sizes << size;
    }
};

// Replaces the field's whole text through key events, because QLineEdit emits textEdited for user
// edits but not for setText. With everything selected, the first key overwrites the old text. An
// empty string would send no key at all, so Backspace deletes the selection instead.
void type(PZStatusItemPopupTopViewController& top, const QString& text)
{
    top.searchField()->selectAll();
    if (text.isEmpty())
        QTest::keyClick(top.searchField(), Qt::Key_Backspace);
    else
        QTest::keyClicks(top.searchField(), text);
}

}  // namespace

class tst_PZStatusItemPopupTopViewController : public QObject {
    Q_OBJECT

private slots:
    // The reference pictures are drawn in this font.
    void initTestCase() { QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"))); }
    // QtTest calls this before every test function and again before every data row, so each row
    // starts with empty settings files of its own.
    void init();
    void eachKeystrokeRestartsTheDelay();
    void theQueryWaitsTheWholePause();
    void theRecentSearchIsSavedAfterTheResultsArePainted();
    void recentsStayShort();
    void emptyPopoverLooks();
    void queries_data();
    void queries();
    void focusEntersSearchMode();
    void focusMovesTheToolbarThenShowsResults();
    void cancelMovesTheToolbarBackThenShowsTimeline();
    void closingDuringTheMoveStaysOnTheTimeline();
    void focusRestoresTheLastQuery();
    void cleanupForgetsTheQuery();
    void signingInForgetsTheLastSearch();
    void searchingShowsTheSpinnerInTheField();
    void resultsHeight_data();
    void resultsHeight();
    void toolbarActions_data();
    void toolbarActions();
    void logoClickOpensWebContent();
    void handedCenterAndDefaultsAreTheOnesUsed();

private:
    // Holds the settings files of all runs and removes them when the test object goes.
    QTemporaryDir m_dir;
    int m_run = 0;
    // What the hub hands the bar: a center and settings of the test's own.
    NotificationCenter m_center;
    // Declared after m_dir and therefore destroyed before it, so the settings object is gone by
    // the time its directory is removed. The controllers only get the raw pointer from get().
    std::unique_ptr<UserDefaults> m_defaults;
};

void tst_PZStatusItemPopupTopViewController::init()
{
    // The shared settings get a file of their own too, so a test can see they stay untouched.
    qputenv("RAVELO_DEFAULTS_FILE", m_dir.filePath(QStringLiteral("shared-%1.conf").arg(++m_run)).toLocal8Bit());
    UserDefaults::resetStandardUserDefaults();
    m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults-%1.conf").arg(m_run)));
}

// Types "plans" in two parts with a long wait between them, and expects one query for the whole
// word rather than one for "pla" and another for "plans".
void tst_PZStatusItemPopupTopViewController::eachKeystrokeRestartsTheDelay()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    QSignalSpy queries(&top, &PZStatusItemPopupTopViewController::searchContentForKey);
    QTest::keyClicks(top.searchField(), "pla");
    QVERIFY(top.queryPending());
    // Once most of the delay has passed, a keystroke starts it over in full.
    QTRY_VERIFY(top.queryRemainingMs() < PZStatusItemPopupTopViewController::kQueryDelayMs / 2);
    QCOMPARE(queries.count(), 0);
    QTest::keyClicks(top.searchField(), "ns");
    // Just before these keys less than half the delay was left. More than half can only be left
    // now if the keys started it again.
    QVERIFY(top.queryRemainingMs() > PZStatusItemPopupTopViewController::kQueryDelayMs / 2);
    QTRY_COMPARE(queries.count(), 1);
    QCOMPARE(queries.first().first().toString(), "plans");
    QCOMPARE(top.globalSearchViewController()->searchContentKey(), "plans");
    QVERIFY(!top.queryPending());
}

// Measures the pause with a clock of its own instead of trusting queryRemainingMs(). Eight rounds
// are run because a timer that is only sometimes early could pass a single one.
void tst_PZStatusItemPopupTopViewController::theQueryWaitsTheWholePause()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    QElapsedTimer sinceLastKey;
    QList<qint64> waited;
    // Every key restarts the clock, so for the five keys of "plan0" the time counts from the last
    // one, which is the key the delay has to follow.
    connect(top.searchField(), &QLineEdit::textEdited, &top, [&sinceLastKey] { sinceLastKey.start(); });
    connect(&top, &PZStatusItemPopupTopViewController::searchContentForKey, &top,
            [&sinceLastKey, &waited] { waited << sinceLastKey.nsecsElapsed() / 1000; });
    // A coarse timer ends about half its pauses up to 12 ms early. The clock
    // starts just after the pause does: half a millisecond is allowed.
    for (int i = 0; i < 8; ++i) {
        type(top, QStringLiteral("plan%1").arg(i));
        QTRY_COMPARE(waited.size(), i + 1);
        // Both sides are in microseconds: the nanoseconds were divided by 1000 and the delay is
        // multiplied by 1000, so the 500 is the half millisecond allowed.
        QVERIFY2(waited.last() >= PZStatusItemPopupTopViewController::kQueryDelayMs * 1000 - 500,
                 qPrintable(QStringLiteral("query %1 after %2 us").arg(i).arg(waited.last())));
        // The next round types only when nothing is pending, so its keys cannot fall into the
        // delay of this one.
        QTRY_VERIFY(!top.queryPending());
    }
}

void tst_PZStatusItemPopupTopViewController::theRecentSearchIsSavedAfterTheResultsArePainted()
{
    // Saving syncs the settings file to disk, which would hold the paint back.
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.resize(PZStatusItemPopupViewController::kWidth, 480);
    top.show();
    top.activateWindow();
    // The click below can give the field focus only in an active window, and it is the focus that
    // starts search mode.
    QVERIFY(QTest::qWaitForWindowActive(&top));
    QTest::mouseClick(top.searchField(), Qt::LeftButton);
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    // The move has to be over before anything is recorded, or its own repaints could be taken for
    // the paint of the results.
    QTRY_VERIFY(!top.isAnimating());
    // What follows the query: the first paint of the popover's views, the save.
    QStringList order;
    // An application-wide filter that adds "paint" once. It ignores paints while the list is
    // empty, so only those after the query count, and paints of widgets outside the popover.
    // isWidgetType() is tested before the cast, which relies on it. Returning false lets every
    // event go on to its receiver.
    struct PaintSeen : QObject {
        QStringList* order = nullptr;
        QWidget* top = nullptr;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->isWidgetType() && !order->isEmpty()
                && !order->contains(QStringLiteral("paint"))
                && (watched == top || top->isAncestorOf(static_cast<QWidget*>(watched))))
                *order << QStringLiteral("paint");
            return false;
        }
    } seen;
    // seen is declared after order and top, so it is destroyed first. Its filter and the
    // connections made with it as context end there, before the list they write to is gone.
    seen.order = &order;
    seen.top = &top;
    qApp->installEventFilter(&seen);
    connect(&top, &PZStatusItemPopupTopViewController::searchContentForKey, &seen,
            [&order] { order << QStringLiteral("query"); });
    // m_defaults outlives this test, so seen as context is what ends the connection. Changes to
    // other keys are ignored.
    connect(m_defaults.get(), &UserDefaults::valueChanged, &seen, [&order](const QString& key) {
        if (key == PZStatusItemPopupTopViewController::kRecentsKey)
            order << QStringLiteral("saved");
    });
    QSignalSpy queries(&top, &PZStatusItemPopupTopViewController::searchContentForKey);
    type(top, QStringLiteral("plans"));
    QTRY_COMPARE(queries.count(), 1);
    QTRY_VERIFY(!top.queryPending());
    // The save may come after the query is no longer pending, so the third entry is waited for.
    QTRY_COMPARE(order.size(), 3);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(order, (QStringList{QStringLiteral("query"), QStringLiteral("paint"), QStringLiteral("saved")}));
    QCOMPARE(m_defaults->stringArrayForKey(PZStatusItemPopupTopViewController::kRecentsKey), QStringList{"plans"});
}

// Compares a rendering with a stored picture. The fixed size here and the font set in
// initTestCase() are both part of that picture, so changing either calls for a new one.
void tst_PZStatusItemPopupTopViewController::emptyPopoverLooks()
{
    // The whole popover of a user with nothing to attend to: the top bar over
    // "No New Update" and the button that opens the timeline.
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    // Qt treats the widget as shown, so it is laid out and isVisible() can be true, but no window
    // appears on the screen.
    top.setAttribute(Qt::WA_DontShowOnScreen);
    top.resize(PZStatusItemPopupViewController::kWidth, 280);
    top.show();
    QCoreApplication::processEvents();
    QVERIFY(top.mainPopupViewController()->openTimelineButton()->isVisible());
    // compare() reports a mismatch as text and a match as an empty string, so the text can serve
    // directly as the failure message.
    const QString problem = ReferenceImage::compare(ReferenceImage::render(top), QStringLiteral(RAVELO_TEST_DATA_DIR),
                                                    QStringLiteral("popover_empty_state"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Checks the list rules without a controller: oldest first, a fixed maximum, no duplicates, and
// nothing added for an empty query.
void tst_PZStatusItemPopupTopViewController::recentsStayShort()
{
    QStringList recents;
    for (int i = 0; i < 14; ++i)
        recents = PZSearchRecents::adding(recents, QStringLiteral("q%1").arg(i));
    // After q0 to q13 the list starts at q4 and ends at q13. Ten entries remain and the four
    // oldest were dropped.
    QCOMPARE(recents.size(), PZSearchRecents::kMaximum);
    QCOMPARE(recents.first(), QStringLiteral("q4"));
    QCOMPARE(recents.last(), QStringLiteral("q13"));
    // An old query searched again comes back to the end, once.
    recents = PZSearchRecents::adding(recents, QStringLiteral("q5"));
    // q5 was still in the full list, so adding it moves it and drops nothing.
    QCOMPARE(recents.size(), PZSearchRecents::kMaximum);
    QCOMPARE(recents.count(QStringLiteral("q5")), 1);
    QCOMPARE(recents.last(), QStringLiteral("q5"));
    QCOMPARE(PZSearchRecents::adding(recents, QString()), recents);
}

// Each row gives the texts typed one after another and the saved list they must leave, oldest
// first.
void tst_PZStatusItemPopupTopViewController::queries_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("recents");
    QTest::newRow("one") << QStringList{"plans"} << QStringList{"plans"};
    QTest::newRow("repeated is kept once") << QStringList{"plans", "plans"} << QStringList{"plans"};
    QTest::newRow("repeated moves to the end") << QStringList{"a", "b", "a"} << QStringList{"b", "a"};
    // Clearing the field still counts as a query, as queries() checks, but an empty text must not
    // enter the recent searches.
    QTest::newRow("cleared adds nothing") << QStringList{"plans", ""} << QStringList{"plans"};
    QTest::newRow("in typing order") << QStringList{"b", "a"} << QStringList{"b", "a"};
}

// Each text has to give exactly one query, even when it equals the one before: typing "plans"
// twice gives two queries but one recent search.
void tst_PZStatusItemPopupTopViewController::queries()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, recents);
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    QSignalSpy queries(&top, &PZStatusItemPopupTopViewController::searchContentForKey);
    for (const QString& text : typed) {
        type(top, text);
        // Without this wait the next text would restart the running delay and the two would end in
        // a single query.
        QTRY_VERIFY(!top.queryPending());
    }
    QCOMPARE(queries.count(), typed.size());
    QCOMPARE(queries.last().first().toString(), typed.last());
    QCOMPARE(top.globalSearchViewController()->searchContentKey(), typed.last());
    QCOMPARE(m_defaults->stringArrayForKey(PZStatusItemPopupTopViewController::kRecentsKey), recents);
}

void tst_PZStatusItemPopupTopViewController::focusEntersSearchMode()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.show();
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    // Showing and activating the window must not put focus in the field, because focus alone would
    // start a search.
    QVERIFY(!top.searchField()->hasFocus());
    QTest::mouseClick(top.searchField(), Qt::LeftButton);
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    QVERIFY(!top.cancelSearchButton()->isHidden());
    // After Cancel the next click on the field searches again.
    QTest::mouseClick(top.cancelSearchButton(), Qt::LeftButton);
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    // Cancel has to take the focus away. If the field kept it, the next click would bring no focus
    // gain and search mode would not start again.
    QVERIFY(!top.searchField()->hasFocus());
    QTest::mouseClick(top.searchField(), Qt::LeftButton);
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
}

// Follows one move into search mode: what changes at once, what waits for the end, and where the
// field stands before and after.
void tst_PZStatusItemPopupTopViewController::focusMovesTheToolbarThenShowsResults()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    const int width = top.toolbarView()->width();
    // QRect::right() is the last pixel inside the rectangle, one less than the edge: a field at x
    // 10 that is 30 wide has right() 39, and its edge is at 40.
    QCOMPARE(top.searchField()->geometry().right() + 1, width - PZStatusItemPopupTopViewController::kSearchFieldTrail);
    QCOMPARE(top.searchField()->width(), PZStatusItemPopupTopViewController::kSearchFieldWidth);

    top.enterSearchMode();
    // The timeline's controls go at once; Cancel and the results follow the move.
    QVERIFY(top.isAnimating());
    QVERIFY(top.logoButton()->isHidden());
    QVERIFY(top.optionsPopButton()->isHidden());
    QVERIFY(top.gridView()->isHidden());
    // The mode changes only when the move ends, so during the move showMode() still reports the
    // timeline although its controls are hidden.
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    QVERIFY(top.cancelSearchButton()->isHidden());

    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    QVERIFY(!top.isAnimating());
    QVERIFY(!top.cancelSearchButton()->isHidden());
    QVERIFY(!top.globalSearchViewController()->isHidden());
    QVERIFY(top.mainPopupViewController()->isHidden());
    QCOMPARE(top.searchField()->placeholderText(), "Search");
    // In search mode the room right of the field is the width of Cancel plus 20.
    const int trail = PZStatusItemPopupTopViewController::kCancelWidth + 20;
    QCOMPARE(top.searchField()->geometry().right() + 1, width - trail);
    // The second 20 is the left margin. If the toolbar were 400 wide and kCancelWidth 60, the
    // trail would be 80 and the field would run from 20 to 320, a width of 300.
    QCOMPARE(top.searchField()->width(), width - trail - 20);
    QVERIFY(!top.searchField()->geometry().intersects(top.cancelSearchButton()->geometry()));
}

void tst_PZStatusItemPopupTopViewController::cancelMovesTheToolbarBackThenShowsTimeline()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.show();
    const int width = top.toolbarView()->width();
    top.enterSearchMode();
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    // Gives the field some text, so that finding it empty after Cancel means something.
    QTest::keyClicks(top.searchField(), "plans");

    QTest::mouseClick(top.cancelSearchButton(), Qt::LeftButton);
    // At once: the field is empty and narrow, Cancel gone, the results still shown.
    QCOMPARE(top.searchField()->text(), QString());
    QCOMPARE(top.searchField()->placeholderText(), QString());
    // The width is back at once, while the position is checked only after the move, at the end of
    // this test.
    QCOMPARE(top.searchField()->width(), PZStatusItemPopupTopViewController::kSearchFieldWidth);
    QVERIFY(top.cancelSearchButton()->isHidden());
    // The logo stays away until the move is over, and so does the change of mode.
    QVERIFY(top.logoButton()->isHidden());
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);

    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    QVERIFY(!top.logoButton()->isHidden());
    QVERIFY(!top.optionsPopButton()->isHidden());
    QVERIFY(!top.gridView()->isHidden());
    QVERIFY(!top.mainPopupViewController()->isHidden());
    QVERIFY(top.globalSearchViewController()->isHidden());
    QCOMPARE(top.searchField()->geometry().right() + 1, width - PZStatusItemPopupTopViewController::kSearchFieldTrail);
}

void tst_PZStatusItemPopupTopViewController::closingDuringTheMoveStaysOnTheTimeline()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.show();
    top.enterSearchMode();
    QVERIFY(top.isAnimating());
    // Unlike Cancel, this returns to the timeline without a move, so the checks that follow do not
    // wait.
    top.backToMainPopupView();
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    QVERIFY(!top.logoButton()->isHidden());
    QVERIFY(top.cancelSearchButton()->isHidden());
    QCOMPARE(top.searchField()->width(), PZStatusItemPopupTopViewController::kSearchFieldWidth);
    // The move is stopped, so it cannot finish later and switch to the results.
    QVERIFY(!top.isAnimating());
    // Gives anything still queued by the stopped move a chance to run before the mode is checked
    // again.
    QCoreApplication::processEvents();
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
}

// Cancel empties the field but keeps the last query, and the next entry into search mode puts it
// back. The window is never shown, so none of this depends on focus.
void tst_PZStatusItemPopupTopViewController::focusRestoresTheLastQuery()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.enterSearchMode();
    QTest::keyClicks(top.searchField(), "plans");
    // Lets the query run before cancelling, so that there is a last query to remember.
    QTRY_VERIFY(!top.queryPending());
    top.cancelSearchButtonClick();
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    top.enterSearchMode();
    // Compared without waiting: the text has to be back when the move starts, not when it ends.
    QCOMPARE(top.searchField()->text(), "plans");
}

// The counterpart of focusRestoresTheLastQuery(): cleanup() drops the remembered query along with
// the text, so entering search mode again finds an empty field.
void tst_PZStatusItemPopupTopViewController::cleanupForgetsTheQuery()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    QTest::keyClicks(top.searchField(), "plans");
    QTRY_VERIFY(!top.queryPending());
    top.cleanup();
    QCOMPARE(top.searchField()->text(), QString());
    QCOMPARE(top.searchContentKey(), QString());
    top.enterSearchMode();
    QCOMPARE(top.searchField()->text(), QString());
}

void tst_PZStatusItemPopupTopViewController::signingInForgetsTheLastSearch()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.setAttribute(Qt::WA_DontShowOnScreen);
    top.show();
    top.enterSearchMode();
    QTest::keyClicks(top.searchField(), "plans");
    QTRY_VERIFY(!top.queryPending());
    QCOMPARE(top.searchContentKey(), QStringLiteral("plans"));
    // Called in search mode with a finished query, so three places have to be cleared: the bar's
    // key, the key of the results, and the field. The timeline has to be visible again as soon as
    // the call returns.
    top.signedIn();
    QCOMPARE(top.searchContentKey(), QString());
    QCOMPARE(top.globalSearchViewController()->searchContentKey(), QString());
    QCOMPARE(top.searchField()->text(), QString());
    QVERIFY(top.mainPopupViewController()->isVisible());
}

void tst_PZStatusItemPopupTopViewController::searchingShowsTheSpinnerInTheField()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.show();
    // The field may have no indicator, and that counts as not spinning. isVisible() also needs the
    // window to be shown, which is why this test shows it.
    auto spinning = [&] {
        const PZSpinningIndicatorView* spinner = SearchFieldSpinner::progressIndicator(top.searchField());
        return spinner && spinner->isVisible();
    };
    // The two notices are sent by hand, so the spinner is checked without depending on how long a
    // search takes.
    top.globalSearchResultViewControllerDidStartedSearch(top.globalSearchViewController());
    QVERIFY(spinning());
    top.globalSearchResultViewControllerDidFinishedSearch(top.globalSearchViewController());
    QVERIFY(!spinning());
    // A real query ends its busy state by itself.
    QTest::keyClicks(top.searchField(), "plans");
    QTRY_VERIFY(!top.queryPending());
    QTRY_VERIFY(!top.globalSearchViewController()->isSearching());
    QVERIFY(!spinning());
}

// The expected height is the toolbar, the results and 1 more, but at most the screen height less
// 200. On a screen 1080 high the limit is 880. "just fits" works back from the limit and reaches
// it exactly, while "taller than the screen" asks for 2160 plus the toolbar and 1, and is cut to
// 880.
void tst_PZStatusItemPopupTopViewController::resultsHeight_data()
{
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("expected");
    QTest::newRow("empty results") << 100.0 << double(PZStatusItemPopupTopViewController::kToolbarHeight + 100 + 1);
    QTest::newRow("just fits") << double(screenHeight - 200 - PZStatusItemPopupTopViewController::kToolbarHeight - 1)
                               << double(screenHeight - 200);
    QTest::newRow("taller than the screen") << double(screenHeight * 2) << double(screenHeight - 200);
}

void tst_PZStatusItemPopupTopViewController::resultsHeight()
{
    QFETCH(double, height);
    QFETCH(double, expected);
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    top.show();
    TopDelegate delegate;
    // Set after show(), so sizes asked for while the window was being shown are not recorded and
    // the count below covers the one call.
    top.setDelegate(&delegate);
    top.globalSearchResultViewControllerRefreshHeight(top.globalSearchViewController(), height);
    QCOMPARE(delegate.sizes.size(), 1);
    QCOMPARE(delegate.sizes.first(), QSizeF(top.toolbarView()->width(), expected));
}

void tst_PZStatusItemPopupTopViewController::toolbarActions_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("call");
    QTest::newRow("preferences") << "preference"
                                 << "preference";
    QTest::newRow("about") << "about"
                           << "about";
    QTest::newRow("logout") << "logout"
                            << "logout";
    // The only row where the names differ: the quit item asks the delegate to close.
    QTest::newRow("quit") << "quit"
                          << "close";
}

void tst_PZStatusItemPopupTopViewController::toolbarActions()
{
    QFETCH(QString, item);
    QFETCH(QString, call);
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    TopDelegate delegate;
    top.setDelegate(&delegate);
    // A row's item has to be one of these four keys. value() gives a null pointer for another
    // name, and trigger() would then be called on it.
    const QMap<QString, QAction*> items{{"preference", top.preferenceMenuItem()},
                                        {"about", top.aboutMenuItem()},
                                        {"logout", top.logoutMenuItem()},
                                        {"quit", top.quitMenuItem()}};
    // trigger() activates the item without opening the menu, so no window has to be shown.
    items.value(item)->trigger();
    QCOMPARE(delegate.calls, QStringList{call});
}

void tst_PZStatusItemPopupTopViewController::logoClickOpensWebContent()
{
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    TopDelegate delegate;
    top.setDelegate(&delegate);
    top.show();
    QTest::mouseClick(top.logoButton(), Qt::LeftButton);
    QCOMPARE(delegate.calls, QStringList{"web"});
    // Without a delegate the click has to do nothing. The list still holds the single "web" of the
    // first click.
    top.setDelegate(nullptr);
    QTest::mouseClick(top.logoButton(), Qt::LeftButton);
    QCOMPARE(delegate.calls, QStringList{"web"});
}

void tst_PZStatusItemPopupTopViewController::handedCenterAndDefaultsAreTheOnesUsed()
{
    // The field's focus gain reaches the bar through the handed center only,
    // and the recent searches land in the handed settings only.
    QObject observer;
    int sharedPosts = 0;
    // Watches the shared center for the same notification, so a post that went there instead of to
    // m_center would be counted.
    NotificationCenter::defaultCenter()->addObserver(&observer, PZSearchField::kControlDidBecomeFirstResponderNotification,
                                                     [&](const Notification&) { ++sharedPosts; });
    PZStatusItemPopupTopViewController top(&m_center, m_defaults.get(), nullptr);
    QList<QObject*> handedPosts;
    // Keeps the object of each notification, so the test sees both how many posts came and that
    // the search field was named in them.
    m_center.addObserver(&observer, PZSearchField::kControlDidBecomeFirstResponderNotification,
                         [&](const Notification& note) { handedPosts << note.object; });
    top.show();
    top.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&top));
    QTest::mouseClick(top.searchField(), Qt::LeftButton);
    QTRY_COMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    QCOMPARE(handedPosts, QList<QObject*>{top.searchField()});
    QCOMPARE(sharedPosts, 0);

    type(top, QStringLiteral("plans"));
    QTRY_VERIFY(!top.queryPending());
    QCOMPARE(m_defaults->stringArrayForKey(PZStatusItemPopupTopViewController::kRecentsKey), QStringList{"plans"});
    // init() gave the shared settings a new file, so the key cannot be left over from an earlier
    // test. If it is there, this search wrote it.
    QVERIFY(!UserDefaults::standardUserDefaults()->hasKey(PZStatusItemPopupTopViewController::kRecentsKey));
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as
// tests. The class has Q_OBJECT in a .cpp file, so its generated moc code is included below.
QTEST_MAIN(tst_PZStatusItemPopupTopViewController)
#include "tst_PZStatusItemPopupTopViewController.moc"
