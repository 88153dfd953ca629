// The screen clip in a Wayland session: the program's windows run on
// XWayland, which cannot read what native Wayland windows show; the shades
// paint the Screenshot portal's picture and the clip is cut from it, so a
// native window's colour stands in the clip where the window is.
#include "App/PZAppDelegate.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Clip/PZClipScreenController.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/PortalScreenshot.h"
#include "Platform/ScreenCapture.h"
#include "Platform/URLEventSource.h"
#include "Platform/UserDefaults.h"

#include "Support/Recording/RecorderDesk.h"
#include "Support/Wayland/ColourWindowProcess.h"
#include "Support/Wayland/WaylandSession.h"

#include <QApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// The window is started in this colour and the pictures are searched for the same value. The
// dimming check leans on it too: red 230 has to fall between 46 and 184 under the shade.
const QColor kColour(230, 120, 20);

bool near(QRgb pixel, const QColor& colour, int tolerance = 6)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance
        && qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// An image without pixels gives 0, the same as a perfect match, so a caller has to check the size
// before relying on the count.
int countNot(const QImage& image, const QColor& colour)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            wrong += near(image.pixel(x, y), colour) ? 0 : 1;
    return wrong;
}

class ShellDelegate : public PZAppDelegate {
};

}  // namespace

// One native window serves the whole run: initTestCase() shows it and records where it lies, and
// later tests compare the portal's picture and the shade's backdrop with that rectangle.
class tst_WaylandClip : public QObject {
    Q_OBJECT
public:
    explicit tst_WaylandClip(WaylandSession& session)
        : m_session(session)
        , m_window(QStringLiteral(COLOUR_WINDOW_PATH), kColour)
    {
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_window.show(m_session, QSize(200, 200)));
        m_windowArea = m_window.area();
        // Read while no shade is up. The clip test looks at the same point, 5 pixels in from the
        // right edge and 5 down, and takes a changed colour as the sign that a shade covers the
        // bar.
        m_barColour = m_session.screen().pixelColor(QPoint(m_session.screen().width() - 5, 5));
        // XWayland alone cannot see it.
        QVERIFY(!ScreenCapture::shared().isAvailable());
    }

    void cleanupTestCase()
    {
        m_window.close();
    }

    void theCutOfAScreenIsItsPlaceInTheDesktop_data()
    {
        // bounds and screen are in desktop coordinates, expected in the picture's pixels. In the
        // last row 400 pixels cover a width of 200, so the screen at x 100 starts at pixel 200;
        // with bounds starting at -100, the screen at 0 starts at pixel 100.
        QTest::addColumn<QSize>("desktopPixels");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("one screen") << QSize(1280, 800) << QRect(0, 0, 1280, 800) << QRect(0, 0, 1280, 800)
                                    << QRect(0, 0, 1280, 800);
        QTest::newRow("right of two") << QSize(2304, 800) << QRect(0, 0, 2304, 800) << QRect(1280, 0, 1024, 768)
                                      << QRect(1280, 0, 1024, 768);
        QTest::newRow("bounds not at the origin") << QSize(200, 100) << QRect(-100, 0, 200, 100)
                                                  << QRect(0, 0, 100, 100) << QRect(100, 0, 100, 100);
        QTest::newRow("twice the pixels") << QSize(400, 200) << QRect(0, 0, 200, 100) << QRect(100, 0, 100, 100)
                                          << QRect(200, 0, 200, 200);
    }

    void theCutOfAScreenIsItsPlaceInTheDesktop()
    {
        QFETCH(QSize, desktopPixels);
        QFETCH(QRect, bounds);
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        // Each pixel tells where it lies.
        QImage desktop(desktopPixels, QImage::Format_RGB32);
        // Red and green repeat after 256 pixels, so blue carries the number of the block: x 1300,
        // y 300 gives red 20, green 44 and blue 5 * 16 + 1 = 81. Colours stay unique while both
        // sides are under 4096.
        for (int y = 0; y < desktop.height(); ++y)
            for (int x = 0; x < desktop.width(); ++x)
                desktop.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 16 + y / 256));
        const QImage part = PortalScreenshot::partFor(desktop, bounds, screen);
        QCOMPARE(part.size(), screen.size());
        QCOMPARE(part.format(), QImage::Format_RGB32);
        if (expected.size() == screen.size()) {
            QCOMPARE(part, desktop.copy(expected));
        } else {
            QCOMPARE(part, desktop.copy(expected).scaled(screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        // Moved right by the full width of the bounds, the screen lies wholly outside them, and a
        // null image is expected instead of a black one.
        QVERIFY(PortalScreenshot::partFor(desktop, bounds, screen.translated(bounds.width(), 0)).isNull());
    }

    void thePortalPicturesTheNativeWindow()
    {
        PortalScreenshot shot;
        // Both spies are in place before take(), and the wait ends on either signal, so a refusal
        // is reported with its reason instead of as a timeout.
        QSignalSpy taken(&shot, &PortalScreenshot::taken);
        QSignalSpy failed(&shot, &PortalScreenshot::failed);
        shot.take();
        QTRY_VERIFY_WITH_TIMEOUT(taken.count() + failed.count() > 0, 30000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        const QImage picture = taken.first().at(0).value<QImage>();
        QCOMPARE(ColourWindowProcess::areaOf(picture, kColour), m_windowArea);
    }

    void theClipIsCutFromThePortalsPicture_data()
    {
        QTest::addColumn<int>("start");
        QTest::newRow("menu item") << 0;
        // What a key bound in the desktop's settings runs: a second launch
        // with "--action clipScreen", handed over the single-instance channel.
        QTest::newRow("action of a second launch") << 1;
        // The preferences' shortcut, bound through the GlobalShortcuts portal
        // and pressed by its back end.
        QTest::newRow("shortcut through the portal") << 2;
    }

    void theClipIsCutFromThePortalsPicture()
    {
        QFETCH(int, start);
        ShellDelegate shell;
        QTemporaryDir channel;
        // The channel lies in a fresh temporary folder, so this claim becomes the primary one. It
        // has to come first: the second launch below can hand its action over only to a primary.
        URLEventSource running(channel.filePath(QStringLiteral("instance")));
        QCOMPARE(running.claim({}), URLEventSource::Claim::Primary);
        connect(&running, &URLEventSource::actionRequested, &shell, [&shell](const QString& name) {
            QVERIFY(shell.performAction(name));
        });
        if (start == 0) {
            shell.captureScreenMenuItem()->setEnabled(true);
            shell.captureScreenMenuItem()->trigger();
        } else if (start == 1) {
            // The second source only passes the name on and is answered Forwarded; the clip starts
            // when the event loop delivers the action to the first one, hence the wait for the
            // controller.
            URLEventSource launch(channel.filePath(QStringLiteral("instance")));
            QCOMPARE(launch.claimForAction(QStringLiteral("clipScreen")), URLEventSource::Claim::Forwarded);
            QTRY_VERIFY_WITH_TIMEOUT(shell.clipScreenController(), 10000);
        } else {
            UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
            shell.setupShortcuts();
            QVERIFY(shell.hotKeyProblems().isEmpty());
            // setupShortcuts() may return before the portal lists the binding, and a press sent
            // too early would have nothing to trigger. Ctrl+Alt+K is listed there as CTRL+ALT+k.
            QVERIFY(QTest::qWaitFor(
                [&] { return m_session.boundShortcuts().contains(QLatin1String("'clipScreen': 'CTRL+ALT+k'")); },
                20000));
            QVERIFY(!shell.clipScreenController() || !shell.clipScreenController()->isSelecting());
            QCOMPARE(m_session.pressShortcut(QStringLiteral("clipScreen")), 1);
            QTRY_VERIFY_WITH_TIMEOUT(shell.clipScreenController(), 10000);
        }
        PZClipScreenController* controller = shell.clipScreenController();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::visibleShades().size() == QGuiApplication::screens().size(), 30000);
        PZClipShadeWindow* shade = RecorderDesk::visibleShades().value(0);
        QVERIFY(shade->paintsBackdrop());
        // The shade shows the picture, the native window in its place.
        QCOMPARE(ColourWindowProcess::areaOf(shade->backdrop(), kColour), m_windowArea);
        QTRY_VERIFY(controller->cropOverlayView() && controller->cropOverlayView()->contentView());
        const QWidget* content = controller->cropOverlayView()->contentView();
        // The selection is in global widget coordinates and the window's area in pixels of a
        // screen picture; comparing them directly works only while one unit is one pixel and both
        // start at the same origin.
        const QRect selection(content->mapToGlobal(QPoint(0, 0)), content->size());
        QVERIFY2(m_windowArea.contains(selection), "the selection is not over the window");
        // On screen: the window clear in the selection, dimmed beside it, and
        // the bar under the shade too.
        const QPoint inside = selection.center();
        // Ten pixels in from the window's lower left corner: still on the window, so what is seen
        // there is its colour under the shade, but outside the selection.
        const QPoint beside(m_windowArea.left() + 10, m_windowArea.bottom() - 10);
        QVERIFY(!selection.contains(beside));
        // Polled, because the compositor needs time to put the shades on the screen. The limits at
        // 0.2 and 0.8 tell a dimmed window from a black one and from an undimmed one.
        QVERIFY(QTest::qWaitFor([&] {
            const QImage shot = m_session.screen();
            const QColor dimmed = shot.pixelColor(beside);
            return near(shot.pixel(inside), kColour) && dimmed.red() < kColour.red() * 0.8
                && dimmed.red() > kColour.red() * 0.2 && dimmed.green() < kColour.green() * 0.8
                && !near(shot.pixel(QPoint(shot.width() - 5, 5)), m_barColour);
        },
                                20000));

        QSignalSpy captured(controller, &PZClipScreenController::imageCaptured);
        controller->clipToolbarViewControllerClipScreenArea(nullptr);
        QTRY_COMPARE(captured.count(), 1);
        const QImage clip = captured.first().at(0).value<QImage>();
        QVERIFY(!clip.isNull());
        QVERIFY(clip.width() > 100 && clip.height() > 100);
        // Undimmed and whole: the window's colour, not black, not the shade.
        QCOMPARE(countNot(clip, kColour), 0);
        QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
        // The defaults and the hot key centre are shared by the whole process and outlive the
        // shell, so the binding is taken back before the next test.
        if (start == 2) {
            UserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("clipScreen"));
            HotKeyCenter::sharedCenter()->unregisterAll();
        }
    }

    // Escape pressed on the compositor's keyboard leaves the clip: no
    // picture, the shades gone. The keyboard (a virtual one) is on the seat
    // before the clip starts, as a real one is.
    void escapeLeavesTheClip()
    {
        QProcess keyboard;
        // wtype waits 6000 ms and then presses Escape. The 500 ms pause and the wait of at most
        // 5000 ms for the shades fit in before that, so the key arrives when the selection is up.
        keyboard.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("6000"), QStringLiteral("-k"), QStringLiteral("Escape")});
        QVERIFY(keyboard.waitForStarted());
        QTest::qWait(500);
        ShellDelegate shell;
        shell.captureScreenMenuItem()->setEnabled(true);
        shell.captureScreenMenuItem()->trigger();
        PZClipScreenController* controller = shell.clipScreenController();
        QVERIFY(controller);
        QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::visibleShades().size() == QGuiApplication::screens().size(), 5000);
        QSignalSpy captured(controller, &PZClipScreenController::imageCaptured);
        // waitForFinished() does not run this program's event loop, so the key press is handled in
        // the wait for the shades after it.
        QVERIFY(keyboard.waitForFinished(10000));
        QCOMPARE(keyboard.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::visibleShades().isEmpty(), 5000);
        QVERIFY(!controller->isSelecting());
        QCOMPARE(captured.count(), 0);
    }

private:
    WaylandSession& m_session;
    ColourWindowProcess m_window;
    QRect m_windowArea;
    QColor m_barColour;
};

RAVELO_WAYLAND_SHORTCUTS_TEST_MAIN(tst_WaylandClip)
#include "tst_WaylandClip.moc"
