/*
 * Feeds mouse events to the crop overlay widget and checks where the selection, its border, the
 * toolbar and the spinner end up. Cases that need a ready selection build a Fixture; the others
 * construct the overlay directly from a rectangle, a size or a process id. Two coordinate systems
 * meet here: frames passed in and contentFrame() count y from the bottom, while widget geometries
 * count it from the top. contentFrame() is the border's frame, 6 larger on each side than the
 * selection. The process cases also run outside programs, and one of them needs an X server that
 * xprop can reach.
 */
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZGlobalMonitor.h"
#include "Helpers/Views/PZSpinningIndicatorView.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

// Delivers the event straight to target, synchronously and without hit testing, so the caller
// decides which widget receives it. The global position comes from where the target is at that
// moment: after a drag has moved the border, the same local point stands for another place on the
// screen. For a move, button is NoButton and buttons holds what is kept pressed.
void send(QWidget* target, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Overlay 1000 by 800 with the selection (100, 100, 200, 100) in bottom-left
// coordinates: its border sits at (94, 594, 212, 112) in widget coordinates.
struct Fixture {
    FNResizeableCropOverlayView overlay;
    QWidget* toolbar = new QWidget;
    Fixture()
    {
        // The expected numbers rest on this height: a bottom-left y of 100 with a height of 100
        // becomes the widget y 800 - 100 - 100 = 600.
        overlay.resize(1000, 800);
        toolbar->resize(120, 30);
        overlay.showCropOverlayWithFrame(QRectF(100, 100, 200, 100), toolbar);
        overlay.show();
    }
    FNCropBorderView* border() const { return overlay.cropBorderView(); }
};

}  // namespace

class tst_CropOverlay : public QObject {
    Q_OBJECT
private slots:
    void buildsAroundTheSelection()
    {
        Fixture f;
        QCOMPARE(f.border()->geometry(), QRect(94, 594, 212, 112));
        QCOMPARE(f.overlay.contentView()->geometry(), QRect(100, 600, 200, 100));
        // Centred, 10 above the border's bottom.
        QCOMPARE(f.toolbar->geometry(), QRect(140, 666, 120, 30));
        QVERIFY(f.overlay.indicatorField()->isVisibleTo(&f.overlay));
    }

    // Held to the overlay's own size, and to its current border for what is too small.
    void aFrameIsHeldToTheOverlay()
    {
        Fixture f;
        // The width is cut at the right edge, 1000 - 900 = 100. A height of 30 is too small, so
        // both y and height fall back to the current border's 94 and 112.
        QCOMPARE(f.overlay.preventBorderFrameFromGettingTooSmallOrTooBig(QRectF(900, 60, 300, 30)), QRectF(900, 94, 100, 112));
        // The left edge is pulled from -20 to 0 and the right edge becomes the current border's,
        // 94 + 212 = 306. The height is cut at the top, 800 - 700 = 100.
        QCOMPARE(f.overlay.preventBorderFrameFromGettingTooSmallOrTooBig(QRectF(-20, 700, 400, 200)), QRectF(0, 700, 306, 100));
        // What nothing of its own reads stays as its owner sets it.
        QVERIFY(!f.overlay.menuVisible());
        f.overlay.setMenuVisible(true);
        QVERIFY(f.overlay.menuVisible());
    }

    void dragInsideMovesTheSelection()
    {
        Fixture f;
        send(f.border(), QEvent::MouseButtonPress, QPointF(106, 56), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.overlay.corpRectMode(), 2);
        // Up and left in widget coordinates.
        send(f.border(), QEvent::MouseMove, QPointF(56, 26), Qt::NoButton, Qt::LeftButton);
        // The pointer went 50 left and 30 up, so x falls from 94 to 44 while y, counted from the
        // bottom, rises from 94 to 124. In widget coordinates the border's top is then 800 - 124 -
        // 112 = 564.
        QCOMPARE(f.overlay.contentFrame(), QRectF(44, 124, 212, 112));
        QCOMPARE(f.border()->geometry(), QRect(44, 564, 212, 112));
        QCOMPARE(f.overlay.contentView()->geometry(), QRect(50, 570, 200, 100));
        QCOMPARE(f.toolbar->geometry(), QRect(90, 636, 120, 30));
        QCOMPARE(f.border()->cursor().shape(), Qt::ClosedHandCursor);
        // The border has followed the pointer, so the local point of the press is again the right
        // one: 44 + 106 and 564 + 56 give (150, 620), where the move ended.
        send(f.border(), QEvent::MouseButtonRelease, QPointF(106, 56), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.border()->cursor().shape(), Qt::OpenHandCursor);
    }

    void bottomHandleResizesDownwards()
    {
        Fixture f;
        // Bottom middle handle: the border's last rows.
        send(f.border(), QEvent::MouseButtonPress, QPointF(106, 107), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.overlay.corpRectMode(), 1);
        send(f.border(), QEvent::MouseMove, QPointF(106, 137), Qt::NoButton, Qt::LeftButton);
        // Dragging 30 down lowers the bottom from 94 to 64 and adds 30 to the height. The top edge
        // stays at 64 + 142 = 206, which is why the widget y remains 594.
        QCOMPARE(f.overlay.contentFrame(), QRectF(94, 64, 212, 142));
        QCOMPARE(f.border()->geometry(), QRect(94, 594, 212, 142));
        // The crop size leaves out the 6 on each side: 212 - 12 and 142 - 12.
        QCOMPARE(f.overlay.cropSize(), QSizeF(200, 130));
        send(f.border(), QEvent::MouseButtonRelease, QPointF(106, 137), Qt::LeftButton, Qt::NoButton);
    }

    void resizeKeepsTheMinimumWidth()
    {
        Fixture f;
        // Right middle handle dragged far to the left.
        send(f.border(), QEvent::MouseButtonPress, QPointF(206, 56), Qt::LeftButton, Qt::LeftButton);
        // The pointer travels 306 to the left, which would leave a width of 212 - 306 = -94. The
        // frame has to stay as it was instead of collapsing or turning over.
        send(f.border(), QEvent::MouseMove, QPointF(-100, 56), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.overlay.contentFrame(), QRectF(94, 94, 212, 112));
        QVERIFY(f.overlay.indicatorField()->isVisibleTo(&f.overlay));
    }

    void hoverCursors_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("shape");
        // Widget coordinates of the border (top left origin).
        QTest::newRow("bottom left") << QPointF(2, 108) << int(Qt::SizeBDiagCursor);
        QTest::newRow("top right") << QPointF(208, 2) << int(Qt::SizeBDiagCursor);
        QTest::newRow("top left") << QPointF(2, 2) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom middle") << QPointF(106, 108) << int(Qt::SizeVerCursor);
        QTest::newRow("left middle") << QPointF(2, 56) << int(Qt::SizeHorCursor);
        QTest::newRow("inside") << QPointF(60, 40) << int(Qt::OpenHandCursor);
    }
    void hoverCursors()
    {
        QFETCH(QPointF, point);
        QFETCH(int, shape);
        Fixture f;
        // No button is held, so this is hovering and not a drag. The fresh Fixture of each row
        // keeps a cursor set by an earlier row from passing the check.
        send(f.border(), QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton);
        QCOMPARE(int(f.border()->cursor().shape()), shape);
    }

    void hiddenHandlesStillResize()
    {
        Fixture f;
        // Hiding the handles takes away the resize cursor on hover, yet a press on the bottom
        // handle still enters mode 1, the same mode as with visible handles.
        f.border()->setHideHandleRect(true);
        send(f.border(), QEvent::MouseMove, QPointF(2, 56), Qt::NoButton, Qt::NoButton);
        QVERIFY(f.border()->cursor().shape() != Qt::SizeHorCursor);
        send(f.border(), QEvent::MouseButtonPress, QPointF(106, 107), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.overlay.corpRectMode(), 1);
    }

    void pressOutsideChangesNothing()
    {
        Fixture f;
        // The event goes to the overlay itself, at a point left of and above the border. Mode 0
        // means that no drag began, so the following move must leave the frame alone even with the
        // left button held.
        send(&f.overlay, QEvent::MouseButtonPress, QPointF(20, 20), Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(f.overlay.corpRectMode(), 0);
        send(&f.overlay, QEvent::MouseMove, QPointF(400, 400), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(f.overlay.contentFrame(), QRectF(94, 94, 212, 112));
    }

    void dimsOutsideTheSelectionOnly()
    {
        Fixture f;
        QImage image(f.overlay.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Without the DrawChildren flag only the overlay's own painting reaches the image, so the
        // border and the toolbar cannot affect the sampled pixels. The image is cleared first
        // because a new QImage holds uninitialised data.
        f.overlay.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QCOMPARE(image.pixelColor(20, 20).alpha(), 128);
        QCOMPARE(image.pixelColor(150, 630).alpha(), 0);
    }

    void spinnerSitsInTheSelectionsMiddle()
    {
        Fixture f;
        QVERIFY(!f.overlay.progressIndicator());
        f.overlay.showOrHiddenProgressIndicator(true);
        auto* spinner = qobject_cast<PZSpinningIndicatorView*>(f.overlay.progressIndicator());
        QVERIFY(spinner);
        // The selection's middle in widget coordinates is (200, 650); half of 16 is taken off each
        // way.
        QCOMPARE(spinner->geometry(), QRect(192, 642, 16, 16));
        QVERIFY(spinner->isAnimating());
        // Shown twice: still one spinner.
        f.overlay.showOrHiddenProgressIndicator(true);
        QCOMPARE(f.overlay.findChildren<PZSpinningIndicatorView*>().size(), 1);
        // It stays where it was put while the selection moves.
        send(f.border(), QEvent::MouseButtonPress, QPointF(106, 56), Qt::LeftButton, Qt::LeftButton);
        send(f.border(), QEvent::MouseMove, QPointF(56, 26), Qt::NoButton, Qt::LeftButton);
        // Following the selection would have put it at (142, 612), around the new middle (150,
        // 620).
        QCOMPARE(f.overlay.progressIndicator()->geometry(), QRect(192, 642, 16, 16));
        f.overlay.showOrHiddenProgressIndicator(false);
        QVERIFY(!f.overlay.progressIndicator());
        // Checked without returning to the event loop, so the spinner must be gone as a child at
        // once, not merely hidden or waiting for deletion.
        QVERIFY(f.overlay.findChildren<PZSpinningIndicatorView*>().isEmpty());
    }

    void overlayAroundARectangleDimsNothing()
    {
        FNResizeableCropOverlayView overlay(QRect(0, 0, 1000, 800), QRectF(100, 100, 200, 100));
        QCOMPARE(overlay.size(), QSize(1000, 800));
        QCOMPARE(overlay.overlayAlpha(), 0.0);
        QVERIFY(!overlay.toolbarView());
        QCOMPARE(overlay.contentView()->geometry(), QRect(100, 600, 200, 100));
        QCOMPARE(overlay.cropBorderView()->geometry(), QRect(94, 594, 212, 112));
        QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QCOMPARE(image.pixelColor(20, 20).alpha(), 0);
    }

    void overlayOfASizeStartsFromNothing()
    {
        FNResizeableCropOverlayView overlay(QRect(0, 0, 1000, 800), QSizeF(300, 200));
        QCOMPARE(overlay.initialContentSize(), QSizeF(300, 200));
        // An empty selection at the origin, grown by 6 on each side: -6 for the corner and 12 for
        // the size. The requested 300 by 200 is only kept as initialContentSize().
        QCOMPARE(overlay.contentFrame(), QRectF(-6, -6, 12, 12));
        QVERIFY(overlay.contentView()->geometry().isEmpty());
        QVERIFY(!overlay.toolbarView());
        // Like the overlay around a rectangle, it leaves the screen as it is.
        QCOMPARE(overlay.overlayAlpha(), 0.0);
        QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        QCOMPARE(image.pixelColor(500, 400).alpha(), 0);
    }

    void overlayOfAProcessWithoutWindowsStaysEmpty()
    {
        // A running process that opens no window, so the lookup by process id has a valid id but
        // nothing to find. The overlay then creates neither content, border nor indicator field,
        // and callers must expect null from these getters.
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        FNResizeableCropOverlayView overlay(QRect(0, 0, 1000, 800), qint32(sleeper.processId()));
        QCOMPARE(overlay.initialPid(), qint32(sleeper.processId()));
        QVERIFY(overlay.windowList().isEmpty());
        QVERIFY(!overlay.contentView());
        QVERIFY(!overlay.cropBorderView());
        QVERIFY(!overlay.indicatorField());
        QCOMPARE(overlay.overlayAlpha(), 0.0);
        sleeper.kill();
        sleeper.waitForFinished();
    }

    void overlayOfAProcessStartsAtItsFirstWindow()
    {
        // A window of another process, marked with its process id as window managers expect.
        QProcess window;
        window.start(QStringLiteral(CAPTURE_WINDOW_PATH),
                     {QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("320"), QStringLiteral("240"),
                      QStringLiteral("ff0000")});
        QVERIFY(window.waitForStarted());
        // The helper prints its window id as a line of output; xprop needs that id to mark the
        // right window.
        QTRY_VERIFY_WITH_TIMEOUT(window.canReadLine(), 10000);
        const QString id = QString::fromLatin1(window.readLine().trimmed());
        const qint32 pid = qint32(window.processId());
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("-f"), QStringLiteral("_NET_WM_PID"), QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WM_PID"), QString::number(pid)});
        QVERIFY(xprop.waitForFinished(10000) && xprop.exitCode() == 0);
        // The mark has to be visible to the lookup before the overlay is built, because its window
        // list is checked straight after construction.
        QTRY_VERIFY_WITH_TIMEOUT(!PZGlobalMonitor::windowsForPid(quint32(pid)).isEmpty(), 10000);
        const QRectF first = PZGlobalMonitor::windowsForPid(quint32(pid)).first().value(QStringLiteral("WinFrame")).toRectF();
        QCOMPARE(first.size(), QSizeF(320, 240));

        FNResizeableCropOverlayView overlay(QRect(0, 0, 1000, 800), pid);
        QCOMPARE(overlay.windowList().size(), 1);
        QVERIFY(overlay.contentView());
        QCOMPARE(overlay.contentFrame(), first.adjusted(-6, -6, 6, 6));
        QCOMPARE(overlay.overlayAlpha(), 0.0);
        QVERIFY(!overlay.toolbarView());
        QVERIFY(overlay.hasMouseTracking());
        // Closing the helper's input is what makes it exit; waiting then confirms that it ended by
        // itself.
        window.closeWriteChannel();
        QVERIFY(window.waitForFinished(10000));
    }

    void rightReleaseCancels()
    {
        Fixture f;
        QSignalSpy spy(&f.overlay, &FNResizeableCropOverlayView::cancelSelected);
        // A release event no longer lists the released button among the held ones, hence NoButton.
        // No press is sent: the release alone must cancel, and exactly once.
        send(&f.overlay, QEvent::MouseButtonRelease, QPointF(20, 20), Qt::RightButton, Qt::NoButton);
        QCOMPARE(spy.size(), 1);
    }
};

QTEST_MAIN(tst_CropOverlay)
#include "tst_CropOverlay.moc"
