/*
 * Tests the status item docked in a real tray host, and the popover opened from it. One host
 * serves the whole run: initTestCase starts it and waits until Qt sees a tray, so items made
 * without a given backend choose the tray. The cases show an item, wait until the host has docked
 * it, and then use its geometry to aim real pointer clicks or to place the popover. The badge
 * drawing is checked apart from the host, on images composed for given slot sizes.
 */
#include "Platform/Popover.h"
#include "Platform/StatusItem.h"

#include "Support/SpawnedServer.h"
#include "StatusItemTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Until the tray host has taken the icon in, Qt answers (0, 0) for it.
bool waitUntilDocked(const StatusItem& item)
{
    // right() is the last column inside the screen, so with a width of 1000 this is 999 - 200 =
    // 799, one pixel left of the host's strip.
    const int trayLeft = QGuiApplication::primaryScreen()->geometry().right() - 200;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && item.geometry().left() < trayLeft)
        QTest::qWait(20);
    // The position is read once more, so an icon docked during the last wait still counts.
    return item.geometry().left() >= trayLeft;
}

}  // namespace

class tst_StatusItemTray : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(startTrayHost(m_trayer));
        // The host process may run before it has taken over the tray, and an item made too early
        // would not find one.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    void cleanupTestCase()
    {
        // The host is asked to end and waited for, so its process object is not destroyed while
        // the program still runs.
        m_trayer.terminate();
        m_trayer.waitForFinished();
    }

    void iconAppearsInTheTrayWithItsGeometry()
    {
        StatusItem item;
        QCOMPARE(item.backend(), StatusItem::Backend::Tray);
        QVERIFY(item.unavailableReason().isEmpty());
        item.setImageAndText(testLogo(), QStringLiteral("3"));
        item.setToolTip(QStringLiteral("3"));
        item.show();
        QVERIFY(waitUntilDocked(item));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // trayer sits at the top right, 24 pixels high.
        QVERIFY2(item.geometry().top() >= 0 && item.geometry().bottom() < 24,
                 qPrintable(QStringLiteral("%1").arg(item.geometry().top())));
        QVERIFY(item.geometry().left() >= screen.right() - 200);
    }

    void firstPaintIsToldOnceAfterTheIconIsDrawn()
    {
        StatusItem item(StatusItem::Backend::Tray, nullptr);
        item.setImage(testLogo());
        // The spy is connected before show(), so no early report can be missed.
        QSignalSpy painted(&item, &StatusItem::firstPainted);
        QVERIFY(!item.hasBeenPainted());
        item.show();
        QVERIFY(item.canSeeFirstPaint());
        // wait() counts only reports that come after it begins, so the first paint has to be told
        // from the event loop and not from within show().
        QVERIFY(painted.wait(10000));
        QVERIFY(item.hasBeenPainted());
        // Later drawings are no first paint.
        const QImage before = item.renderedImage();
        item.setText(QStringLiteral("5"));
        QVERIFY(item.renderedImage() != before);
        // The event loop gets two turns to deliver a second report, should the redraw wrongly
        // cause one.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(painted.count(), 1);
    }

    void iconAndCountFitTheSlotTheHostGives()
    {
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        QVERIFY(waitUntilDocked(item));
        // The item learns its slot from the host, possibly after the icon is in place, so this is
        // retried before the images are measured.
        QTRY_COMPARE(item.slotSize(), item.geometry().size());
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        const QImage plain = item.renderedImage();
        // The image is in device pixels: a slot of 24 by 24 at a ratio of 2 gives 48 by 48.
        QCOMPARE(plain.size(), item.geometry().size() * ratio);
        item.setText(QStringLiteral("12"));
        // In the tray the host decides the size, so a count has to be drawn within the same image,
        // unlike the window, which grows with its text.
        QCOMPARE(item.renderedImage().size(), plain.size());
        QVERIFY(item.renderedImage() != plain);
    }

    void countIsABadgeInsideTheSlot_data()
    {
        QTest::addColumn<QSize>("slot");
        QTest::addColumn<QString>("text");
        QTest::newRow("standard slot, one digit") << QSize(22, 22) << QStringLiteral("3");
        QTest::newRow("standard slot, three digits") << QSize(22, 22) << QStringLiteral("999");
        QTest::newRow("small slot") << QSize(16, 16) << QStringLiteral("42");
        QTest::newRow("tall slot") << QSize(24, 32) << QStringLiteral("7");
        QTest::newRow("wide slot") << QSize(48, 24) << QStringLiteral("1234");
    }

    void countIsABadgeInsideTheSlot()
    {
        QFETCH(QSize, slot);
        QFETCH(QString, text);
        // The image without text is the baseline for the comparisons below. For the slot of 22 by
        // 22 the pixel compared on the badge is (20, 13), from 22 - 2 and 22 / 2 + 2, and the one
        // that must stay the same is (1, 1).
        const QImage plain = StatusItem::composeForSlot(testLogo(), QString(), true, false, slot);
        const QImage withCount = StatusItem::composeForSlot(testLogo(), text, true, false, slot);
        QCOMPARE(plain.size(), slot);
        QCOMPARE(withCount.size(), slot);
        // The badge sits in the lower right and leaves the upper left alone.
        QVERIFY(withCount.pixel(slot.width() - 2, slot.height() / 2 + 2) != plain.pixel(slot.width() - 2, slot.height() / 2 + 2));
        QCOMPARE(withCount.pixel(1, 1), plain.pixel(1, 1));
        // Its rounded corners show it ends inside the slot rather than being cut.
        QCOMPARE(qAlpha(withCount.pixel(slot.width() - 1, slot.height() - 1)) < 255, true);
    }

    void clicksOnTheIconAreReported_data()
    {
        // X numbers the buttons 1 for left and 3 for right (2 is the middle one), while the item
        // reports Qt's own values.
        QTest::addColumn<int>("xButton");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << 1 << Qt::LeftButton;
        QTest::newRow("right") << 3 << Qt::RightButton;
    }

    void clicksOnTheIconAreReported()
    {
        QFETCH(int, xButton);
        QFETCH(Qt::MouseButton, button);
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        // Before docking, the geometry does not give the icon's place and the click would land
        // elsewhere.
        QVERIFY(waitUntilDocked(item));
        QSignalSpy clicked(&item, &StatusItem::clicked);
        QVERIFY(clickAt(item.geometry().center(), xButton));
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).value<Qt::MouseButton>(), button);
    }

    void popoverUnderTheIconStaysOnScreenAndClosesOnAnOutsideClick()
    {
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        QVERIFY(waitUntilDocked(item));

        Popover popover;
        popover.setContentWidget(new QLabel(QStringLiteral("timeline")));
        popover.setContentSize(QSize(360, 500));
        QSignalSpy closed(&popover, &Popover::didClose);
        popover.showRelativeTo(item.geometry());
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The popover is 360 wide and the icon sits near the right edge, so it has to be shifted
        // left to fit; the window system may apply that late, hence the retry.
        QTRY_VERIFY(screen.contains(popover.frameGeometry()));
        // bottom() is the last row of the icon, so the popover starts on the next one: an icon on
        // rows 0 to 23 puts it at 24.
        QCOMPARE(popover.geometry().top(), item.geometry().bottom() + 1);

        QVERIFY(clickAt(QPoint(300, 700)));
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!popover.isShown());
    }

    void clickOnTheIconWhileShownOnlyCloses()
    {
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        QVERIFY(waitUntilDocked(item));
        Popover popover;
        popover.setContentSize(QSize(200, 200));
        // The shell's toggle: a click opens the popover unless it is open.
        int opened = 0;
        // The popover is the context object, so the connection ends with it, before the item is
        // destroyed.
        connect(&item, &StatusItem::clicked, &popover, [&] {
            if (!popover.isShown()) {
                ++opened;
                popover.showRelativeTo(item.geometry());
            }
        });
        QVERIFY(clickAt(item.geometry().center()));
        QTRY_VERIFY(popover.isShown());
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        // This click is both outside the popover and on the icon. If it closed the popover and
        // then still reached the handler above, isShown() would be false and the popover would
        // open again.
        QVERIFY(clickAt(item.geometry().center()));
        QTRY_VERIFY(!popover.isShown());
        // A wrong reopening could come a little after the closing, so the state is looked at again
        // after a pause, and the count of openings confirms it.
        QTest::qWait(300);
        QVERIFY(!popover.isShown());
        QCOMPARE(opened, 1);
    }

private:
    QProcess m_trayer;
};

RAVELO_X11_TEST_MAIN(tst_StatusItemTray)
#include "tst_StatusItemTray.moc"
