// The crop overlay window on a real X server: the region taken at once or
// chosen, the pointer let through to the windows below once it is framed, the
// right button's cancel, the countdown on the frame and the selection around
// another process's window.
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZCropOverlayWindow.h"
#include "Capture/Shades/PZCropOverlayWindowDelegate.h"
#include "Capture/Shades/PZGlobalMonitor.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/PZIndicatorView.h"
#include "Support/SpawnedServer.h"

#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

// In milliseconds. It is an upper limit, since the waiting macros return as soon as their
// condition holds.
constexpr int kWait = 15000;
// In global screen coordinates, and used for both the overlay window and the plain window below
// it. Subtracting its top left corner turns a global rectangle into one local to the window.
const QRect kFrame(100, 80, 600, 450);

// True only if the program started, ended within ten seconds and returned 0. The wait blocks
// without running the event loop, so success means that the input was sent, not that a widget has
// handled it; callers have to wait for the effect separately.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Moves and clicks in a single xdotool run, so the click follows the move directly. Buttons use
// the X numbering: 1 is left, 3 is right.
bool clickAt(const QPoint& global, int button)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// Records what the window tells its delegate. Each callback adds its sender to windows, so that
// list also gives the total number of reports in order, and comparing it shows that no unexpected
// report of another kind came in.
class Reports : public QObject, public PZCropOverlayWindowDelegate {
public:
    void cropOverlayWindowDidSelectedRect(PZCropOverlayWindow* window, const QRectF& rect) override
    {
        windows << window;
        rects << rect;
    }
    void cropOverlayWindowCancleSelected(PZCropOverlayWindow* window) override
    {
        windows << window;
        ++cancels;
    }
    void cropOverlayWindowCircleDownCounterFinished(PZCropOverlayWindow* window) override
    {
        windows << window;
        ++finishes;
    }
    QList<PZCropOverlayWindow*> windows;
    QList<QRectF> rects;
    int cancels = 0;
    int finishes = 0;
};

// A plain window under the overlay window that counts the clicks it gets.
class Below : public QWidget {
public:
    // Bypassing the window manager keeps it from decorating or placing the window, so the geometry
    // asked for is the one the clicks are measured against.
    Below()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(kFrame);
        setAutoFillBackground(true);
    }
    QList<QPoint> pressedAt;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Stored as global points, so they compare directly with the points given to clickAt().
        pressedAt << event->globalPosition().toPoint();
    }
};

}  // namespace

// Each case runs between init(), which shows a fresh Below and empties the reports, and cleanup().
// The plain window is exposed before makeWindow() creates the overlay window, so the latter comes
// up over it. m_reports is shared by all cases and must outlive the window that reports to it.
class tst_CropOverlayWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Below> m_below;
    std::unique_ptr<PZCropOverlayWindow> m_window;
    Reports m_reports;

    // Returns null if the window is not exposed in time, and callers check that themselves because
    // QVERIFY can only be used in functions returning void. There is no call to show(): the wait
    // relies on the window coming up by itself. m_window keeps ownership, and a second call
    // destroys the earlier window.
    PZCropOverlayWindow* makeWindow(const QRect& frame = kFrame)
    {
        m_window = std::make_unique<PZCropOverlayWindow>(frame);
        m_window->setActionsdelegate(&m_reports);
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return m_window.get();
    }

private slots:
    void init()
    {
        m_reports.windows.clear();
        m_reports.rects.clear();
        m_reports.cancels = 0;
        m_reports.finishes = 0;
        m_below = std::make_unique<Below>();
        m_below->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_below.get()));
    }
    void cleanup()
    {
        // The overlay window goes first, while the delegate it was given and the window below it
        // still exist.
        m_window.reset();
        m_below.reset();
    }

    void itComesUpAboveEverythingAtItsFrame()
    {
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->geometry(), kFrame);
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->takesMouseEvents());
        QVERIFY(!window->showInteratorFrame());
        // Before anything is chosen a click lands on the window, not below it:
        // of two clicks, the one inside and then one beside it, only the second
        // reaches the window below.
        m_below->setGeometry(kFrame.adjusted(-50, -50, 50, 50));
        // This is (75, 55): inside the window below, which now starts at (50, 30), but outside the
        // overlay window, which starts at (100, 80).
        const QPoint beside = kFrame.topLeft() - QPoint(25, 25);
        // The server moves the window below in its own time: once a click beside lands there, it has.
        QTRY_VERIFY_WITH_TIMEOUT([&] { return clickAt(beside, 1) && m_below->pressedAt.contains(beside); }(), kWait);
        // The wait above clicks again on every attempt, so its presses are dropped before the real
        // comparison.
        m_below->pressedAt.clear();
        QVERIFY(clickAt(kFrame.center(), 1));
        QVERIFY(clickAt(beside, 1));
        QTRY_VERIFY_WITH_TIMEOUT(m_below->pressedAt.contains(beside), kWait);
        // Late presses of the clicks that waited for the move may still arrive: none is the one inside.
        QVERIFY(std::all_of(m_below->pressedAt.cbegin(), m_below->pressedAt.cend(), [&](const QPoint& at) { return at == beside; }));
        window->destroyFrame();
        QVERIFY(!window->isVisible());
    }

    void itsOwnFrameIsTakenAtOnceAndThePointerGoesThrough()
    {
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        // The rectangle equals the window's own frame, so there is nothing left to choose: the
        // selection view is skipped, the indicator fills the window and the rectangle is reported
        // before the call returns.
        window->showCropOverlayWithFrame(QRectF(kFrame));
        QVERIFY(!window->cropOverlayView());
        QVERIFY(window->indicatorView());
        QCOMPARE(window->indicatorView()->parentWidget(), window);
        QCOMPARE(window->indicatorView()->geometry(), QRect(QPoint(), kFrame.size()));
        QCOMPARE(m_reports.rects, QList<QRectF>{QRectF(kFrame)});
        QCOMPARE(m_reports.windows, QList<PZCropOverlayWindow*>{window});
        QVERIFY(!window->takesMouseEvents());
        // A real click through the X server, since an event sent directly to a widget would not
        // show whether the input passes through the window.
        QVERIFY(clickAt(kFrame.center(), 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_below->pressedAt, QList<QPoint>{kFrame.center()}, kWait);
    }

    void anotherRectangleStartsASelectionWithoutDimming_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("region");
        QTest::newRow("inside") << kFrame << QRect(200, 150, 300, 200);
        QTest::newRow("window elsewhere") << QRect(300, 200, 400, 300) << QRect(350, 260, 120, 90);
        // One point less in width must already count as another rectangle, so the comparison with
        // the frame is exact.
        QTest::newRow("one point smaller") << kFrame << kFrame.adjusted(0, 0, -1, 0);
        // The same 600 by 450 at (60, 50): an equal size is not enough, the position has to match
        // too. The region also reaches beyond the window, so its local corner is negative, (-40,
        // -30).
        QTest::newRow("its size elsewhere") << kFrame << kFrame.translated(-40, -30);
    }
    void anotherRectangleStartsASelectionWithoutDimming()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, region);
        m_below->setGeometry(frame);
        PZCropOverlayWindow* window = makeWindow(frame);
        QVERIFY(window);
        window->showCropOverlayWithFrame(QRectF(region));
        FNResizeableCropOverlayView* overlay = window->cropOverlayView();
        QVERIFY(overlay);
        QCOMPARE(overlay->parentWidget(), window);
        QCOMPARE(overlay->geometry(), QRect(QPoint(), frame.size()));
        QVERIFY(overlay->isVisible());
        // The region is global and the view is local to the window. For the row with the window
        // elsewhere, (350, 260) less (300, 200) gives (50, 60), with the size unchanged.
        QCOMPARE(overlay->contentView()->geometry(), region.translated(-frame.topLeft()));
        QCOMPARE(overlay->overlayAlpha(), 0.0);
        QVERIFY(!overlay->toolbarView());
        QVERIFY(!window->indicatorView());
        // Starting a selection reports nothing; the delegate hears of a rectangle only once it is
        // chosen.
        QVERIFY(m_reports.rects.isEmpty());
        QVERIFY(window->takesMouseEvents());
    }

    void theRightButtonOnTheSelectionCancels()
    {
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        window->showCropOverlayWithFrame(QRectF(200, 150, 300, 200));
        QVERIFY(window->cropOverlayView());
        // The point lies in the window but outside the selected rectangle, which starts at (200,
        // 150), so cancelling works anywhere the overlay view receives the click.
        QVERIFY(clickAt(QPoint(150, 100), 3));
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.cancels, 1, kWait);
        QCOMPARE(m_reports.windows, QList<PZCropOverlayWindow*>{window});
    }

    void aDelegateThatIsGoneIsNotTold()
    {
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        auto gone = std::make_unique<Reports>();
        // Replaces the delegate set by makeWindow(). Once this one is destroyed the getter must
        // return null, and the report that follows must neither reach the dead object nor fall
        // back to m_reports.
        window->setActionsdelegate(gone.get());
        gone.reset();
        QVERIFY(!window->actionsdelegate());
        window->resizeableCropOverlayViewDidSelectedRect(nullptr, QRectF(kFrame));
        QVERIFY(m_reports.windows.isEmpty());
    }

    void aChosenRegionIsFramedOrTheWindowGoes_data()
    {
        QTest::addColumn<bool>("showFrame");
        QTest::newRow("framed") << true;
        QTest::newRow("window goes") << false;
    }
    void aChosenRegionIsFramedOrTheWindowGoes()
    {
        QFETCH(bool, showFrame);
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        window->setShowInteratorFrame(showFrame);
        window->showCropOverlayWithFrame(QRectF(200, 150, 300, 200));
        // A guarded pointer, because choosing a region may delete the view and the checks below
        // still ask about it.
        QPointer<FNResizeableCropOverlayView> overlay = window->cropOverlayView();
        QVERIFY(overlay);
        const QRectF chosen(220, 170, 250, 150);
        window->resizeableCropOverlayViewDidSelectedRect(overlay, chosen);
        QCOMPARE(m_reports.rects, QList<QRectF>{chosen});
        // The setting decides whether the window outlives the choice. The rectangle is reported
        // unchanged, in global coordinates, either way.
        QCOMPARE(window->isVisible(), showFrame);
        if (showFrame) {
            // The view may be removed at once or only when the event loop runs, so being hidden
            // and being deleted are both accepted.
            QTRY_VERIFY(overlay.isNull() || !overlay->isVisible());
            QVERIFY(!window->cropOverlayView());
            QVERIFY(window->indicatorView());
            // (220, 170) less the window's corner (100, 80) gives (120, 90), with the size still
            // 250 by 150.
            QCOMPARE(window->indicatorView()->geometry(), chosen.toRect().translated(-kFrame.topLeft()));
            QVERIFY(!window->takesMouseEvents());
        } else {
            QVERIFY(!window->indicatorView());
        }
    }

    void theCountdownRunsOnTheFrameAndEndsOnce()
    {
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        window->setShowInteratorFrame(true);
        const QRectF chosen(150, 100, 500, 350);
        // Calls the delegate method directly, without a view, to get the frame that the countdown
        // is placed on.
        window->resizeableCropOverlayViewDidSelectedRect(nullptr, chosen);
        PZIndicatorView* frame = window->indicatorView();
        QVERIFY(frame);
        window->showCircleDownCounter();
        QPointer<CircleCounterView> counter = frame->findChild<CircleCounterView*>();
        QVERIFY(counter);
        QCOMPARE(counter->size(), QSize(200, 220));
        // In a frame of 500 by 350 the counter sits at (150, 65), and both centres come out as
        // (249, 174). QRect::center() rounds down, so sizes of mixed parity could differ by one.
        QCOMPARE(counter->geometry().center(), frame->rect().center());
        QCOMPARE(counter->numberColor(), QColor(Qt::white));
        QCOMPARE(counter->circleColor(), QColor(Qt::white));
        QCOMPARE(counter->circleBorderWidth(), 10.0);
        // The cast gives both sides the same pointer type, which QCOMPARE requires.
        QCOMPARE(counter->delegate(), static_cast<CircleCounterViewDelegate*>(window));

        QList<float> shown{counter->remainingTime()};
        QTimer watch;
        // Samples the count every 20 milliseconds and stores only changes. The counter can be
        // detached or deleted while the timer still runs, so both are checked before reading it.
        // watch is declared after the variables captured by reference and is therefore destroyed
        // before them.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (counter && counter->parentWidget() && shown.last() != counter->remainingTime())
                shown << counter->remainingTime();
        });
        watch.start(20);
        QTRY_COMPARE_WITH_TIMEOUT(m_reports.finishes, 1, kWait);
        QCOMPARE(shown.first(), 3.0f);
        // Sorted when read backwards means that the remaining time never rose between samples.
        QVERIFY(std::is_sorted(shown.rbegin(), shown.rend()));
        QTRY_VERIFY(counter.isNull() || !counter->parentWidget());
        // The arc's own ticks find the count at zero too; the end is still told once.
        QTest::qWait(500);
        QCOMPARE(m_reports.finishes, 1);
        // Two reports in all: the chosen rectangle first, then the end of the countdown.
        QCOMPARE(m_reports.windows, (QList<PZCropOverlayWindow*>{window, window}));
    }

    void noCountdownWithoutAFrame()
    {
        PZCropOverlayWindow* window = makeWindow();
        QVERIFY(window);
        // Asked for twice without a frame: first with nothing shown, then with a selection still
        // open. Neither may create a counter, since it belongs on the indicator, which exists only
        // after a region is taken.
        window->showCircleDownCounter();
        window->showCropOverlayWithFrame(QRectF(200, 150, 300, 200));
        window->showCircleDownCounter();
        QVERIFY(window->findChildren<CircleCounterView*>().isEmpty());
    }

    void aProcessWindowStartsTheSelection()
    {
        QProcess other;
        other.start(QStringLiteral(CAPTURE_WINDOW_PATH),
                    {QStringLiteral("300"), QStringLiteral("200"), QStringLiteral("320"), QStringLiteral("240"),
                     QStringLiteral("00ff00")});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine(), kWait);
        const QString id = QString::fromLatin1(other.readLine().trimmed());
        const qint32 pid = qint32(other.processId());
        QProcess xprop;
        // The helper's window has to carry its process id as a property, because the lookup by
        // process id finds nothing until it does.
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), id, QStringLiteral("-f"), QStringLiteral("_NET_WM_PID"),
                     QStringLiteral("32c"), QStringLiteral("-set"), QStringLiteral("_NET_WM_PID"),
                     QString::number(pid)});
        QVERIFY(xprop.waitForFinished(10000) && xprop.exitCode() == 0);
        QTRY_VERIFY_WITH_TIMEOUT(!PZGlobalMonitor::windowsForPid(quint32(pid)).isEmpty(), kWait);

        PZCropOverlayWindow* window = makeWindow(QRect(0, 0, 1000, 800));
        QVERIFY(window);
        window->showCropOverlayWithPid(pid);
        FNResizeableCropOverlayView* overlay = window->cropOverlayView();
        QVERIFY(overlay);
        QCOMPARE(overlay->initialPid(), pid);
        QCOMPARE(overlay->geometry(), QRect(0, 0, 1000, 800));
        QVERIFY(overlay->contentView());
        // Only the size is compared here: the content takes the 320 by 240 of the other process's
        // window.
        QCOMPARE(overlay->contentView()->geometry().size(), QSize(320, 240));
        QVERIFY(window->hasMouseTracking());
        // Finding the window only proposes a selection; nothing has been chosen yet, so no
        // rectangle is reported.
        QVERIFY(m_reports.rects.isEmpty());
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
    }
};

// Its own X server: other tests moving the shared pointer or stacking windows
// over this one would take its clicks.
RAVELO_X11_TEST_MAIN(tst_CropOverlayWindow)
#include "tst_CropOverlayWindow.moc"
