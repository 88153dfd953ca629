// The popover's top bar: the typing delay, the recent searches and the
// switch between the timeline and the search results.
#include "Helpers/Views/PZSearchField.h"
#include "Platform/UserDefaults.h"
#include "Helpers/Views/PZCursorButton.h"
#include "Popup/PZStatusItemPopupTopViewController.h"
#include "Popup/PZStatusItemPopupTopViewControllerDelegate.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Records which of the delegate's operations arrived, in order.
class TopDelegate : public PZStatusItemPopupTopViewControllerDelegate {
public:
    QStringList calls;
    void statusItemPopupTopViewControllerOpenPreference(PZStatusItemPopupTopViewController*) override { calls << "preference"; }
    void statusItemPopupTopViewControllerClose(PZStatusItemPopupTopViewController*) override { calls << "close"; }
    void statusItemPopupTopViewControllerAbout(PZStatusItemPopupTopViewController*) override { calls << "about"; }
    void statusItemPopupTopViewControllerLogout(PZStatusItemPopupTopViewController*) override { calls << "logout"; }
    void statusItemPopupTopViewControllerOpenWebContent(PZStatusItemPopupTopViewController*) override { calls << "web"; }
};

}  // namespace

class tst_PZStatusItemPopupTopViewController : public QObject {
    Q_OBJECT

private slots:
    void init();
    void keystrokesStartOneQueryAfterTheLast();
    void queries_data();
    void queries();
    void focusSwitchesToResultsAndCancelBack();
    void focusRestoresTheLastQuery();
    void logoClickOpensWebContent();

private:
    QTemporaryDir m_dir;
};

void tst_PZStatusItemPopupTopViewController::init()
{
    qputenv("RAVELO_DEFAULTS_FILE", m_dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()) + ".conf").toLocal8Bit());
    UserDefaults::resetStandardUserDefaults();
}

void tst_PZStatusItemPopupTopViewController::keystrokesStartOneQueryAfterTheLast()
{
    PZStatusItemPopupTopViewController top(nullptr);
    QSignalSpy queries(&top, &PZStatusItemPopupTopViewController::searchContentForKey);
    QElapsedTimer clock;
    qint64 lastKey = 0;
    for (const char* key : {"p", "l", "a", "n", "s"}) {
        QTest::keyClicks(top.searchField(), QString::fromLatin1(key));
        lastKey = clock.isValid() ? clock.elapsed() : (clock.start(), 0);
        QTest::qWait(100);
    }
    QCOMPARE(queries.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(queries.count(), 1, 1000);
    QVERIFY(clock.elapsed() - lastKey >= PZStatusItemPopupTopViewController::kQueryDelayMs - 20);
    QCOMPARE(queries.first().first().toString(), "plans");
    QTest::qWait(400);
    QCOMPARE(queries.count(), 1);
}

void tst_PZStatusItemPopupTopViewController::queries_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("recents");
    QTest::newRow("one") << QStringList{"plans"} << QStringList{"plans"};
    QTest::newRow("repeated stays twice") << QStringList{"plans", "plans"} << QStringList{"plans", "plans"};
    QTest::newRow("cleared adds nothing") << QStringList{"plans", ""} << QStringList{"plans"};
}

void tst_PZStatusItemPopupTopViewController::queries()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, recents);
    PZStatusItemPopupTopViewController top(nullptr);
    QSignalSpy queries(&top, &PZStatusItemPopupTopViewController::searchContentForKey);
    for (const QString& text : typed) {
        top.searchField()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(top.searchField(), Qt::Key_Backspace);
        else
            QTest::keyClicks(top.searchField(), text);
        QTRY_VERIFY(!top.queryPending());
    }
    QCOMPARE(queries.count(), typed.size());
    QCOMPARE(queries.last().first().toString(), typed.last());
    QCOMPARE(UserDefaults::standardUserDefaults()->stringArrayForKey(PZStatusItemPopupTopViewController::kRecentsKey),
             recents);
}

void tst_PZStatusItemPopupTopViewController::focusSwitchesToResultsAndCancelBack()
{
    PZStatusItemPopupTopViewController top(nullptr);
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    top.enterSearchMode();
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeSearch);
    QVERIFY(!top.globalSearchView()->isHidden());
    top.cancelSearchButtonClick();
    QCOMPARE(top.showMode(), PZStatusItemPopupTopViewController::ShowModeTimeline);
    QCOMPARE(top.searchField()->text(), QString());
}

void tst_PZStatusItemPopupTopViewController::focusRestoresTheLastQuery()
{
    PZStatusItemPopupTopViewController top(nullptr);
    top.enterSearchMode();
    QTest::keyClicks(top.searchField(), "plans");
    QTRY_VERIFY(!top.queryPending());
    top.cancelSearchButtonClick();
    top.enterSearchMode();
    QCOMPARE(top.searchField()->text(), "plans");
}

void tst_PZStatusItemPopupTopViewController::logoClickOpensWebContent()
{
    PZStatusItemPopupTopViewController top(nullptr);
    TopDelegate delegate;
    top.setDelegate(&delegate);
    top.show();
    QTest::mouseClick(top.logoButton(), Qt::LeftButton);
    QCOMPARE(delegate.calls, QStringList{"web"});
    top.setDelegate(nullptr);
    QTest::mouseClick(top.logoButton(), Qt::LeftButton);
    QCOMPARE(delegate.calls, QStringList{"web"});
}

QTEST_MAIN(tst_PZStatusItemPopupTopViewController)
#include "tst_PZStatusItemPopupTopViewController.moc"
