// The status item and its popover on a real X server, with a tray host and
// without one: looks, clicks, spinner, unread text and the focus rule.
#include "Platform/Popover.h"
#include "Platform/StatusItem.h"
#include "Popup/HUStatusItemPopup.h"

#include "Support/SpawnedServer.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QtTest>

namespace {

QImage disc(const QColor& color)
{
    // A new QImage holds undefined pixels. Without the fill, the corners outside the circle could
    // differ between two discs of one colour, and image comparisons would fail at random.
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(image.rect());
    return image;
}

// Twelve hues 30 degrees apart, from 0 to 330, so no two frames look alike and a shown image tells
// which frame it is.
QList<QImage> frames()
{
    QList<QImage> list;
    for (int i = 0; i < 12; ++i)
        list.append(disc(QColor::fromHsv(i * 30, 200, 200)));
    return list;
}

// False when the program cannot be started, takes over ten seconds or exits with an error. The
// wait blocks the event loop, so the popup handles the resulting events only once the test runs
// events again; checks after a click must therefore wait.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

// Moves the real pointer and clicks in one command. Buttons are numbered as X does: 1 left, 2
// middle, 3 right.
bool clickAt(const QPoint& point, int button)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// All four notifications go into one list, so the tests can check their order as well as their
// number.
class Recorder : public HUStatusItemPopupDelegate {
public:
    void statusItemPopupMouseClick(HUStatusItemPopup*) override { events << QStringLiteral("click"); }
    void statusItemPopupWillShow(HUStatusItemPopup*) override { events << QStringLiteral("willShow"); }
    void statusItemPopupDidShow(HUStatusItemPopup*) override { events << QStringLiteral("didShow"); }
    void statusItemPopupDidClose(HUStatusItemPopup*) override { events << QStringLiteral("didClose"); }
    QStringList events;
};

}  // namespace

// The tray host, if there is one, runs for the whole test program, while init() gives each test a
// fresh popup that starts disabled. Clicks come from outside the process through the X server, so
// they take the same way as a user's.
class tst_HUStatusItemPopup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void iconAppearsDisabled();
    void clicksToggleThePopover_data();
    void clicksToggleThePopover();
    void outsideClickClosesThePopover();
    void clickWhileDisabledOrSpinningOpensNothing_data();
    void clickWhileDisabledOrSpinningOpensNothing();
    void spinnerFramesContinueAcrossRuns();
    void unreadTextInTheIconAndToolTip();
    void popoverTakesFocusOnlyWhileShown();
    void secondShowOnlyReassertsActive();
    void middleClickShowsTheMenu();

private:
    QPoint iconCenter() const;
    bool waitUntilPlaced() const;

    QProcess m_trayer;
    std::unique_ptr<HUStatusItemPopup> m_popup;
    // A QPointer, since the field lies inside the popover's content and turns null should that
    // content be deleted.
    QPointer<QLineEdit> m_search;
    // Destroyed before m_popup, being declared after it, so cleanup() has to drop the popup while
    // the recorder is still there.
    Recorder m_recorder;
    // Three colours for three states, so shownImage() alone tells which state the popup is in.
    const QImage m_normal = disc(Qt::black);
    const QImage m_alternate = disc(Qt::white);
    const QImage m_disabled = disc(Qt::gray);
};

void tst_HUStatusItemPopup::initTestCase()
{
#if WITH_TRAY_HOST
    m_trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The bar sits at the top right, 200 pixels wide and 24 high. waitUntilPlaced() and the check
    // of the icon's top edge rely on these numbers, so they have to change together.
    m_trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"), QStringLiteral("24")});
    QVERIFY(m_trayer.waitForStarted());
    // A started process has not yet announced itself as the tray, so this is polled.
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
#else
    // The build without a tray host means something only on a display where nobody else offers a
    // tray.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
#endif
}

void tst_HUStatusItemPopup::cleanupTestCase()
{
    // Without a tray host the process never ran and there is nothing to stop.
    if (m_trayer.state() != QProcess::NotRunning) {
        m_trayer.terminate();
        m_trayer.waitForFinished();
    }
}

void tst_HUStatusItemPopup::init()
{
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    m_search = new QLineEdit(content);
    layout->addWidget(m_search);
    // Removing the previous test's popup may have added events after that test ended, so the list
    // is emptied before the next popup exists.
    m_recorder.events.clear();
    m_popup = std::make_unique<HUStatusItemPopup>(content, m_normal, m_alternate, m_disabled, disc(Qt::red));
    m_popup->setDelegate(&m_recorder);
    m_popup->setContentSize(QSize(300, 400));
    // Every click is aimed at the icon's place, so no test may start before the icon has its final
    // one.
    QVERIFY(waitUntilPlaced());
}

void tst_HUStatusItemPopup::cleanup()
{
    m_popup.reset();
    // Gives the event loop time to carry out the removal before the next init() puts up a new
    // icon.
    QTest::qWait(50);
}

bool tst_HUStatusItemPopup::waitUntilPlaced() const
{
    // The tray host takes the icon in asynchronously; Qt answers (0, 0) until then.
    const int right = QGuiApplication::primaryScreen()->geometry().right();
    return QTest::qWaitFor([&] {
        const QRect g = m_popup->statusItem()->geometry();
        // On a screen 1280 pixels wide right() is 1279, so the icon's left edge must be at 1079 or
        // beyond. The place (0, 0) fails this, and so does an icon still on its way.
        return m_popup->statusItem()->isVisible() && g.isValid() && g.left() >= right - 200;
    },
                           10000);
}

QPoint tst_HUStatusItemPopup::iconCenter() const
{
    // Asked anew for each click, since the item may move when its width changes.
    return m_popup->statusItem()->geometry().center();
}

void tst_HUStatusItemPopup::iconAppearsDisabled()
{
    // WITH_TRAY_HOST is used as a value here and not only by the preprocessor, so both builds must
    // define it as a number.
    QCOMPARE(m_popup->statusItem()->backend(), WITH_TRAY_HOST ? StatusItem::Backend::Tray : StatusItem::Backend::Window);
    QVERIFY(m_popup->statusItem()->geometry().top() < 30);
    QVERIFY(!m_popup->isEnable());
    QVERIFY(!m_popup->isActive());
    QCOMPARE(m_popup->shownImage(), m_disabled);
    m_popup->setEnable(true);
    QCOMPARE(m_popup->shownImage(), m_normal);
}

void tst_HUStatusItemPopup::clicksToggleThePopover_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << 1;
    QTest::newRow("right") << 3;
}

void tst_HUStatusItemPopup::clicksToggleThePopover()
{
    QFETCH(int, button);
    m_popup->setEnable(true);
    QVERIFY(clickAt(iconCenter(), button));
    QTRY_VERIFY(m_popup->popover()->isShown());
    QVERIFY(QTest::qWaitForWindowExposed(m_popup->popover()));
    QVERIFY(m_popup->isActive());
    QCOMPARE(m_popup->shownImage(), m_alternate);
    QVERIFY(m_popup->statusItem()->isHighlighted());
    // Under the icon, or at the pointer: either way just below the top edge.
    QVERIFY(m_popup->popover()->geometry().top() <= 60);
    // The click is reported last: the popover opens while the click is being handled, before the
    // delegate hears of it. The whole list is compared, so a doubled notification would fail.
    QCOMPARE(m_recorder.events, (QStringList{"willShow", "didShow", "click"}));

    QVERIFY(clickAt(iconCenter(), button));
    QTRY_VERIFY(!m_popup->popover()->isShown());
    QTRY_VERIFY(!m_popup->isActive());
    QCOMPARE(m_popup->shownImage(), m_normal);
    // Only the presence of the notification is checked here, not its place among those of the
    // second click.
    QVERIFY(m_recorder.events.contains(QStringLiteral("didClose")));
    // The closing click is not taken as a new opening.
    QTest::qWait(300);
    QVERIFY(!m_popup->popover()->isShown());
}

void tst_HUStatusItemPopup::outsideClickClosesThePopover()
{
    m_popup->setEnable(true);
    m_popup->showPopover();
    QVERIFY(QTest::qWaitForWindowExposed(m_popup->popover()));
    // The point must be on the screen and clear of the 300 by 400 popover near the top edge.
    QVERIFY(clickAt(QPoint(400, 700), 1));
    QTRY_VERIFY(!m_popup->popover()->isShown());
    QVERIFY(!m_popup->isActive());
    QVERIFY(!HUStatusItemPopup::shouldBecomeKeyWindow());
}

void tst_HUStatusItemPopup::clickWhileDisabledOrSpinningOpensNothing_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("spinning");
    QTest::newRow("disabled") << false << false;
    QTest::newRow("spinning") << true << true;
    // The fourth combination, enabled and not spinning, is the one where a click does open the
    // popover; clicksToggleThePopover() covers it.
    QTest::newRow("disabled and spinning") << false << true;
}

void tst_HUStatusItemPopup::clickWhileDisabledOrSpinningOpensNothing()
{
    QFETCH(bool, enabled);
    QFETCH(bool, spinning);
    m_popup->setEnable(enabled);
    if (spinning)
        m_popup->startRefreshWithImages(frames());
    QVERIFY(clickAt(iconCenter(), 1));
    // The click is told to the delegate even when nothing opens. Waiting for it first matters: the
    // checks below would pass just as well before the click had arrived.
    QTRY_COMPARE(m_recorder.events, QStringList{"click"});
    // Leaves time for a popover that would open late.
    QTest::qWait(200);
    QVERIFY(!m_popup->popover()->isShown());
    QVERIFY(!m_popup->isActive());
}

void tst_HUStatusItemPopup::spinnerFramesContinueAcrossRuns()
{
    const QList<QImage> list = frames();
    m_popup->setEnable(true);
    // The counter belongs to the class and keeps its value from earlier tests, so every
    // expectation is relative to it.
    const int before = HUStatusItemPopup::refreshCounter();
    m_popup->startRefreshWithImages(list);
    QVERIFY(m_popup->isRefreshing());
    // 0.2 s a frame: the first step shows the frame after the shared counter.
    QTRY_VERIFY_WITH_TIMEOUT(HUStatusItemPopup::refreshCounter() != before, 1000);
    // The counter wraps at the number of frames: from 11 it goes to 0.
    QCOMPARE(HUStatusItemPopup::refreshCounter(), (before + 1) % 12);
    QCOMPARE(m_popup->shownImage(), list.at(HUStatusItemPopup::refreshCounter()));
    // About three more steps at 0.2 s each. The pause must stay well under the 2.4 s of a full
    // round, or the counter could come back to the same value and fail the check below.
    QTest::qWait(650);
    m_popup->stopRefresh();
    const int stoppedAt = HUStatusItemPopup::refreshCounter();
    QVERIFY(stoppedAt != (before + 1) % 12);
    QVERIFY(!m_popup->isRefreshing());
    QCOMPARE(m_popup->shownImage(), m_normal);
    // Two frame times long, so a timer still running would be noticed.
    QTest::qWait(400);
    QCOMPARE(HUStatusItemPopup::refreshCounter(), stoppedAt);

    m_popup->startRefreshWithImages(list);
    QTRY_VERIFY_WITH_TIMEOUT(HUStatusItemPopup::refreshCounter() != stoppedAt, 1000);
    // The second run goes on from where the first stopped instead of starting at frame 0.
    QCOMPARE(HUStatusItemPopup::refreshCounter(), (stoppedAt + 1) % 12);
    QCOMPARE(m_popup->statusItem()->image(), list.at(HUStatusItemPopup::refreshCounter()));
    m_popup->stopRefresh();
}

void tst_HUStatusItemPopup::unreadTextInTheIconAndToolTip()
{
    m_popup->setEnable(true);
    // Taken before any text is set. Both updates below pass the same base image, so a difference
    // from this picture comes from the text alone.
    const QImage plain = m_popup->statusItem()->renderedImage();
    m_popup->updateText(QStringLiteral("3"), m_normal);
    QCOMPARE(m_popup->text(), QStringLiteral("3"));
    QCOMPARE(m_popup->statusItem()->text(), QStringLiteral("3"));
    QCOMPARE(m_popup->statusItem()->toolTip(), QStringLiteral("Ravelo: 3 unread"));
    // In the tray the count is drawn inside the slot; in the window beside the icon.
    if (m_popup->statusItem()->backend() == StatusItem::Backend::Tray) {
        QCOMPARE(m_popup->statusItem()->renderedImage().size(), plain.size());
        QVERIFY(m_popup->statusItem()->renderedImage() != plain);
    } else {
        QVERIFY(m_popup->statusItem()->renderedImage().width() > plain.width());
    }
    QVERIFY(m_popup->statusItemLength() > 14);
    // The view is 8 wider than the item's length, so a length of 22 gives a view of 30.
    QCOMPARE(m_popup->viewWidth(), m_popup->statusItemLength() + 8);

    m_popup->updateText(QString(), m_normal);
    QCOMPARE(m_popup->statusItem()->text(), QString());
    QCOMPARE(m_popup->statusItem()->toolTip(), QStringLiteral("Ravelo"));
    // Without text the item goes back to its fixed length, whatever the text before took up.
    QCOMPARE(m_popup->statusItemLength(), 22);
    QCOMPARE(m_popup->statusItem()->renderedImage().width(), plain.width());
}

void tst_HUStatusItemPopup::popoverTakesFocusOnlyWhileShown()
{
    QVERIFY(!m_popup->canBecomeKeyWindow(m_popup->popover()));
    QWidget other;
    // The rule concerns the popover's own window only; other windows may take the focus at any
    // time.
    QVERIFY(m_popup->canBecomeKeyWindow(&other));
    m_popup->setEnable(true);
    m_popup->showPopover();
    QVERIFY(QTest::qWaitForWindowExposed(m_popup->popover()));
    QVERIFY(m_popup->canBecomeKeyWindow(m_popup->popover()));
    // The search field gets the typing.
    QTRY_VERIFY(m_search->hasFocus());
    // The keys go to whichever widget has the focus, not straight to the search field, so typing
    // that lands elsewhere fails the test.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    QCOMPARE(m_search->text(), QStringLiteral("abc"));
    m_popup->hidePopover();
    // The rule must hold as soon as hidePopover() returns, so there is no waiting here.
    QVERIFY(!m_popup->canBecomeKeyWindow(m_popup->popover()));
    QVERIFY(m_popup->canBecomeKeyWindow(&other));
}

void tst_HUStatusItemPopup::secondShowOnlyReassertsActive()
{
    m_popup->setEnable(true);
    m_popup->showPopoverAnimated(false);
    QVERIFY(QTest::qWaitForWindowExposed(m_popup->popover()));
    m_popup->showPopoverAnimated(false);
    QCOMPARE(m_recorder.events, (QStringList{"willShow", "didShow"}));
    m_popup->hidePopover();
    // The next call is meant to find nothing shown, so the closing has to be complete first.
    QTRY_VERIFY(!m_popup->popover()->isShown());
    // Hiding when nothing is shown only clears the highlight.
    m_popup->hidePopover();
    QVERIFY(!m_popup->isActive());
    // Two calls to hide, one popover closed, one notification.
    QCOMPARE(m_recorder.events.count(QStringLiteral("didClose")), 1);
    // Disabling hides an open popover.
    m_popup->showPopover();
    QVERIFY(QTest::qWaitForWindowExposed(m_popup->popover()));
    m_popup->setEnable(false);
    QTRY_VERIFY(!m_popup->popover()->isShown());
    QCOMPARE(m_popup->shownImage(), m_disabled);
}

void tst_HUStatusItemPopup::middleClickShowsTheMenu()
{
    QMenu menu;
    menu.addAction(QStringLiteral("About Ravelo"));
    m_popup->setMenu(&menu);
    // init() leaves the popup disabled and this test does not enable it, so the menu has to open
    // on a disabled item too.
    QVERIFY(clickAt(iconCenter(), 2));
    QTRY_VERIFY(menu.isVisible());
    QVERIFY(!m_popup->popover()->isShown());
    // Unlike the left and right buttons, the middle one is not reported to the delegate as a
    // click.
    QVERIFY(m_recorder.events.isEmpty());
    menu.close();
}

RAVELO_X11_TEST_MAIN(tst_HUStatusItemPopup)
#include "tst_HUStatusItemPopup.moc"
