#include "Platform/Popover.h"
#include "Platform/StatusItem.h"

#include "Support/SpawnedServer.h"
#include "StatusItemTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts the pixels more than about half opaque. An alpha of 129 counts and 128 does not, so faint
// edges are left out and a dimmed image scores lower.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128;
    return count;
}

// Once the item's window is on the screen and exposed, a click there reaches it.
bool waitUntilExposed(const StatusItem& item)
{
    return QTest::qWaitFor(
        [&] {
            // The geometry is read anew on each try, since it may be invalid or change until the
            // window has settled. The item does not hand out its window, so it is looked for among
            // the top-level ones by the item's centre.
            const QRect place = item.geometry();
            for (QWindow* window : QGuiApplication::topLevelWindows())
                if (place.isValid() && window->isExposed() && window->frameGeometry().contains(place.center()))
                    return true;
            return false;
        },
        10000);
}

}  // namespace

class tst_StatusItemWindow : public QObject {
    Q_OBJECT
private slots:
    void withoutTrayHostTheWindowStandsIn()
    {
        // The precondition of the whole file: with a tray present the items below would choose the
        // other backend.
        QVERIFY(!StatusItem::isTrayAvailable());
        StatusItem item;
        QCOMPARE(item.backend(), StatusItem::Backend::Window);
        QVERIFY(item.unavailableReason().contains(QLatin1String("tray")));
        item.setImage(testLogo());
        item.show();
        QTRY_VERIFY(item.isVisible());
        QTRY_VERIFY(item.geometry().isValid());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Both sides use QRect's right(), the last column inside, so equality means the window
        // touches the screen's edge without a gap.
        QCOMPARE(item.geometry().right(), screen.right());
        QCOMPARE(item.geometry().top(), screen.top());
    }

    void windowReportsClicks_data()
    {
        QTest::addColumn<int>("xButton");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << 1 << Qt::LeftButton;
        QTest::newRow("right") << 3 << Qt::RightButton;
    }

    void firstPaintIsToldOnceAfterTheIconIsDrawn()
    {
        StatusItem item(StatusItem::Backend::Window, nullptr);
        item.setImage(testLogo());
        // The spy has to exist before show(), or a report sent early would go uncounted.
        QSignalSpy painted(&item, &StatusItem::firstPainted);
        QVERIFY(!item.hasBeenPainted());
        item.show();
        QVERIFY(item.canSeeFirstPaint());
        // wait() runs the event loop and looks for a new report, so one sent from within show()
        // would not satisfy it.
        QVERIFY(painted.wait(10000));
        QVERIFY(item.hasBeenPainted());
        // Later drawings are no first paint.
        const QImage before = item.renderedImage();
        item.setText(QStringLiteral("5"));
        QVERIFY(item.renderedImage() != before);
        // Two turns of the event loop let the redraw for the new text happen before the count is
        // checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(painted.count(), 1);
    }

    void windowReportsClicks()
    {
        QFETCH(int, xButton);
        QFETCH(Qt::MouseButton, button);
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        // A valid geometry is not enough for a click: a window not yet exposed might not receive
        // it.
        QVERIFY(waitUntilExposed(item));
        QSignalSpy clicked(&item, &StatusItem::clicked);
        QVERIFY(clickAt(item.geometry().center(), xButton));
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).value<Qt::MouseButton>(), button);
    }

    void textWidensTheWindowKeepingItAtTheRight()
    {
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        QTRY_VERIFY(item.geometry().isValid());
        // The width without text is taken only once the geometry is valid, otherwise the
        // comparison below would start from a meaningless number.
        const int narrow = item.geometry().width();
        item.setText(QStringLiteral("99+"));
        QTRY_VERIFY(item.geometry().width() > narrow);
        // The window has to move left by as much as it grows: widening from 22 to 50 shifts its
        // left edge by 28 and leaves the right one in place.
        QCOMPARE(item.geometry().right(), QGuiApplication::primaryScreen()->geometry().right());
    }

    void textIsDrawnBesideTheImage()
    {
        const QImage plain = StatusItem::compose(testLogo(), QString(), true, false);
        const QImage counted = StatusItem::compose(testLogo(), QStringLiteral("3"), true, false);
        // The 18 by 18 logo gets a margin: the composed image is 22 by 22, and text adds to the
        // width but not to the height.
        QCOMPARE(plain.size(), QSize(22, 22));
        QVERIFY(counted.width() > plain.width());
        QCOMPARE(counted.height(), 22);
        // The logo part is unchanged and the text adds ink to its right.
        QCOMPARE(counted.copy(0, 0, 22, 22), plain);
        // This looks at the part beyond the logo alone. With an image 36 wide it is the 14 columns
        // from 22 on.
        QVERIFY(opaquePixels(counted.copy(22, 0, counted.width() - 22, 22)) > 0);
        QVERIFY(StatusItem::compose(testLogo(), QStringLiteral("99+"), true, false).width() > counted.width());
    }

    void disabledAndHighlightedLooksDiffer()
    {
        const QImage enabled = StatusItem::compose(testLogo(), QString(), true, false);
        const QImage disabled = StatusItem::compose(testLogo(), QString(), false, false);
        const QImage highlighted = StatusItem::compose(testLogo(), QString(), true, true);
        // Disabling must push some pixels to half opacity or below, while the highlight must add
        // opaque ones where the plain image has none.
        QVERIFY(opaquePixels(disabled) < opaquePixels(enabled));
        QVERIFY(opaquePixels(highlighted) > opaquePixels(enabled));
        StatusItem item;
        item.setImage(testLogo());
        item.setEnabled(false);
        // The item has to draw itself exactly as compose() does for the same image and state.
        QCOMPARE(item.renderedImage(), disabled);
    }

    void popoverWithoutGeometryOpensAtThePointer()
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("400")}));
        // The pointer is moved by another process, so the test waits until Qt reports the new
        // place before the popover reads it.
        QTRY_COMPARE(QCursor::pos(), QPoint(700, 400));
        Popover popover;
        popover.setContentSize(QSize(300, 200));
        // An empty rectangle means there is no item to open under.
        popover.showRelativeTo(QRect());
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        // Centred on the pointer and one row below it: 700 - 300 / 2 = 550 and 400 + 1 = 401.
        QTRY_COMPARE(popover.geometry(), QRect(550, 401, 300, 200));
        popover.hidePopover();
    }

    void popoverNearTheRightEdgeIsClampedAndClosesOnAnOutsideClick()
    {
        StatusItem item;
        item.setImage(testLogo());
        item.show();
        QTRY_VERIFY(item.geometry().isValid());
        Popover popover;
        popover.setContentWidget(new QLabel(QStringLiteral("timeline")));
        popover.setContentSize(QSize(400, 600));
        // Both spies are made before the popover opens, so the counts below cover its whole life.
        QSignalSpy shown(&popover, &Popover::didShow);
        QSignalSpy closed(&popover, &Popover::didClose);
        popover.showRelativeTo(item.geometry());
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        QCOMPARE(shown.count(), 1);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centred under an item at the screen's edge, a popover 400 wide would reach beyond it, so
        // it has to be pushed back until its frame ends at the last column.
        QTRY_COMPARE(popover.frameGeometry().right(), screen.right());
        QCOMPARE(popover.geometry().top(), item.geometry().bottom() + 1);

        // Showing again while shown is no second opening.
        popover.showRelativeTo(item.geometry());
        QCOMPARE(shown.count(), 1);

        // A click inside does not close it.
        QVERIFY(clickAt(popover.geometry().center()));
        // A wrong closing needs time to show, so the state is checked after a pause instead of at
        // once.
        QTest::qWait(200);
        QVERIFY(popover.isShown());
        // The popover is 600 high and held at the right edge, so this point lies to the left of it
        // and below it.
        QVERIFY(clickAt(QPoint(200, 800)));
        QTRY_COMPARE(closed.count(), 1);
        // Hiding what is hidden reports nothing more.
        popover.hidePopover();
        QCOMPARE(closed.count(), 1);
    }

    void rightClickShowsTheContextMenu()
    {
        StatusItem item;
        item.setImage(testLogo());
        QMenu menu;
        menu.addAction(QStringLiteral("About Ravelo"));
        item.setContextMenu(&menu);
        item.show();
        QVERIFY(waitUntilExposed(item));
        // Button 3 is the right one in X's numbering.
        QVERIFY(clickAt(item.geometry().center(), 3));
        QTRY_VERIFY(menu.isVisible());
        // An open menu holds on to the mouse, so it is closed before the case ends.
        menu.close();
    }
};

RAVELO_X11_TEST_MAIN(tst_StatusItemWindow)
#include "tst_StatusItemWindow.moc"
