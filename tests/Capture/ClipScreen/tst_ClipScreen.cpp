// The screen clip on an X server of its own with two screens, over a test
// pattern that another process shows: the shades, the selection, real pointer
// drags, Escape, area and full-screen clips, and the clip hot key.
#include "App/PZAppDelegate.h"
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Clip/PZClipScreenController.h"
#include "Capture/Clip/PZClipScreenControllerDelegate.h"
#include "Capture/Clip/PZClipShadeKeeper.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Clip/PZClipToolbarViewController.h"
#include "Platform/Bundle.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/ScreenCapture.h"
#include "Platform/UserDefaults.h"
#include "Platform/WindowList.h"
#include "Transfer/PZUploadFileWindowController.h"
#include "Transfer/PZUploadLocalWindowController.h"

#include "Support/PrivateHome.h"
#include "Support/ShellEntries.h"
#include "Support/Recording/RecorderDesk.h"
#include "Support/Recording/TwoScreenDisplay.h"

#include <QApplication>
#include <QBackingStore>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <memory>

#include <X11/Xlib.h>

namespace {

const QSize kMainScreen(1280, 800);
const QSize kOtherScreen(1024, 768);
// 800 by 450 centred on the 1280 by 800 main screen, in widget coordinates.
const QRect kCentred(240, 175, 800, 450);

// The colour the pattern window shows at a global point.
QRgb patternPixel(int x, int y)
{
    return qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
}

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

bool drag(const QPoint& from, const QPoint& to)
{
    const auto n = [](int v) { return QString::number(v); };
    return xdotool({"mousemove", n(from.x()), n(from.y()), "mousedown", "1", "mousemove", n((from.x() + to.x()) / 2),
                    n((from.y() + to.y()) / 2), "mousemove", n(to.x()), n(to.y()), "mouseup", "1"});
}

QRect globalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// How many pixels of `image`, taken at `origin`, differ from the pattern.
int patternMismatches(const QImage& image, const QPoint& origin, QString* first = nullptr)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y) | 0xff000000u;
            const QRgb want = patternPixel(origin.x() + x, origin.y() + y);
            if (got != want) {
                if (!wrong && first)
                    *first = QStringLiteral("(%1, %2) is %3, not %4")
                                 .arg(QString::number(x), QString::number(y), QString::number(got, 16),
                                      QString::number(want, 16));
                ++wrong;
            }
        }
    }
    return wrong;
}

// Where `window` lies among the root's children, bottom first; -1 when not there.
int stackingIndex(unsigned long window)
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return -1;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    int index = -1;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == window)
                index = int(i);
        }
        XFree(children);
    }
    XCloseDisplay(dpy);
    return index;
}

class RecordingClipDelegate : public PZClipScreenControllerDelegate {
public:
    void clipScreenControllerDidCliped(PZClipScreenController*) override { ++reports; }
    int reports = 0;
};

// A plain window of ours that counts the Escape presses it gets.
class KeyCounter : public QWidget {
public:
    KeyCounter()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(10, 10, 100, 100);
    }
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
};

// The capture and upload controllers of the shell are used for real; only the
// web windows are absent.
class ShellDelegate : public PZAppDelegate {
};

// The overlay's selection at the moment its shade window is hidden.
class FrameAtHide : public QObject {
public:
    explicit FrameAtHide(FNResizeableCropOverlayView* overlay)
        : m_overlay(overlay)
    {
    }
    QRectF frame;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && m_overlay)
            frame = m_overlay->contentFrame();
        return false;
    }

private:
    QPointer<FNResizeableCropOverlayView> m_overlay;
};

// A window of ours in one plain colour, which it can change.
class SolidWindow : public QWidget {
public:
    SolidWindow(const QRect& frame, const QColor& colour)
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
        , m_colour(colour)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setGeometry(frame);
    }
    void setColour(const QColor& colour)
    {
        m_colour = colour;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QRgb onScreen(const QPoint& p)
{
    return ScreenCapture::shared().grabRect(QRect(p, QSize(1, 1))).pixel(0, 0) | 0xff000000u;
}

bool halfOf(QRgb dimmed, QRgb under)
{
    return qAbs(qRed(dimmed) - qRed(under) / 2) <= 2 && qAbs(qGreen(dimmed) - qGreen(under) / 2) <= 2
        && qAbs(qBlue(dimmed) - qBlue(under) / 2) <= 2;
}

// A picture handed on holds RGB32 as Qt wants it, 0xff in every pixel's top
// byte (pixel() sets it, conversions and painters may not): the pattern's
// pixels reach the server with their top byte 0, and a grab gives them back so.
int pixelsNotOpaque(const QImage& image)
{
    if (image.depth() != 32)
        return -1;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (row[x] >> 24) != 0xff;
    }
    return count;
}

// Shows the window and waits until the screen has its colour at its centre.
bool shownOnScreen(SolidWindow& window, QRgb colour)
{
    window.show();
    return QTest::qWaitFor([&] { return onScreen(window.geometry().center()) == colour; });
}

// Beside the centred selection, where a later clip shades it.
const QRect kBesideTheSelection(100, 650, 60, 60);

// Around the centred selection's edges, where the shade draws its frame and hint.
const QRect kSelectionEdges = kCentred.adjusted(-40, -60, 40, 40);

// Whether the screen shows, about the selection's edges, a pixel that is
// neither the pattern nor the pattern dimmed: the program's own paint.
bool selectionFrameShows(const QImage& edges)
{
    for (int y = 0; y < edges.height(); ++y) {
        for (int x = 0; x < edges.width(); ++x) {
            const QRgb got = edges.pixel(x, y) | 0xff000000u;
            const QRgb under = patternPixel(kSelectionEdges.x() + x, kSelectionEdges.y() + y);
            if (got != under && !halfOf(got, under))
                return true;
        }
    }
    return false;
}

bool selectionFrameShows()
{
    return selectionFrameShows(ScreenCapture::shared().grabRect(kSelectionEdges));
}

// The shared memory mapping that holds `address` (the mapping's inode and
// name), empty when it lies in none: a window's buffer lives in one when the
// server takes it without a copy.
QByteArray sharedMappingHolding(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!address || !maps.open(QIODevice::ReadOnly))
        return {};
    const auto at = quintptr(address);
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        const QList<QByteArray> range = fields.value(0).split('-');
        if (fields.size() < 6 || range.size() != 2 || fields.at(4) == "0")
            continue;
        if (range.at(0).toULongLong(nullptr, 16) <= at && at < range.at(1).toULongLong(nullptr, 16))
            return fields.at(4) + ' ' + fields.at(5);
    }
    return {};
}

// Where the window's buffer lies; null when it has none in memory of ours.
const void* bufferOf(QWidget* window)
{
    QBackingStore* store = window->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image ? static_cast<QImage*>(device)->constBits() : nullptr;
}

// The window that holds the X server's keyboard focus.
unsigned long inputFocus()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    XCloseDisplay(dpy);
    return focus;
}

QList<quint32> windowNumbers(const QList<PZClipShadeWindow*>& shades)
{
    QList<quint32> numbers;
    for (const PZClipShadeWindow* shade : shades)
        numbers << shade->windowNumber();
    return numbers;
}

}  // namespace

class tst_ClipScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void everyScreenIsShadedAndTheMainOneHasTheSelection();
    void theShadeShowsTheScreenDimmedAndTheSelectionClear();
    void theServerDimsTheScreenBeforeTheFirstPaintAsThePaintDoes_data();
    void theServerDimsTheScreenBeforeTheFirstPaintAsThePaintDoes();
    void theSelectionsFrameShowsBeforeTheFirstPaint_data();
    void theSelectionsFrameShowsBeforeTheFirstPaint();
    void inputBeforeTheFirstPaintCounts_data();
    void inputBeforeTheFirstPaintCounts();
    void aLaterClipShowsTheScreenAsItIsThen();
    void theAreaClipIsWhatTheShadeShowed();
    void pointerDragsMoveAndResizeWithinTheLimits_data();
    void pointerDragsMoveAndResizeWithinTheLimits();
    void otherButtonsAndScreensChangeNothing_data();
    void otherButtonsAndScreensChangeNothing();
    void escapeRemovesEveryShadeAndReportsLater();
    void aWindowMappedLaterGoesUnderTheShade();
    void aSecondRequestLeavesNoSecondKeyMonitor();
    void aSecondRequestShowsTheScreenAsBefore();
    void areaClipTakesTheSelectionFivePointsInside_data();
    void areaClipTakesTheSelectionFivePointsInside();
    void aSecondClipReusesTheSaveWindow();
    void fullScreenClipTakesTheWholeMainScreen();
    void showUploadWindowToFrontRaisesTheSaveWindow();
    void withACompositorTheShadeIsTranslucent();
    void theClipHotKeyShadesTheScreens();
    void eachShellEntryStartsTheClip_data();
    void eachShellEntryStartsTheClip();
    void signOutTakesTheSelectionAway();
    void theUploadFileWindowIsMadeOnceAndOutlivesSignOut();
    void theNextClipShowsTheSameShadesAgain();
    void aShadeShownRightAfterItWasHiddenIsKeyAgain();
    void keptShadesGoAfterAWhile();
    // Last: the compositor's shades turn the server's window pictures on.
    void aCompositorBetweenClipsGetsNewShades();

private:
    void startClip();
    // A whole clip ended with Escape, until the screen shows the desktop again.
    void clipAndEndIt();
    PZClipShadeWindow* mainShade() const;

    std::unique_ptr<QProcess> m_pattern;
    std::unique_ptr<RecordingClipDelegate> m_delegate;
    std::unique_ptr<PZClipScreenController> m_controller;
    QList<QImage> m_handedOff;
};

void tst_ClipScreen::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kMainScreen);
    QVERIFY(ScreenCapture::shared().isAvailable());
    QVERIFY(!Bundle::soundResourcePath(QStringLiteral("1356"), QStringLiteral("wav")).isEmpty());

    m_pattern = std::make_unique<QProcess>();
    m_pattern->start(QStringLiteral(PATTERN_WINDOW_PATH),
                     {"0", "0", QString::number(kMainScreen.width()), QString::number(kMainScreen.height())});
    QVERIFY(m_pattern->waitForReadyRead(10000));
    QVERIFY(m_pattern->readLine().trimmed().toUInt() != 0);
    const QImage probe = ScreenCapture::shared().grabRect(QRect(300, 700, 1, 1));
    QCOMPARE(probe.pixel(0, 0) | 0xff000000u, patternPixel(300, 700));
}

void tst_ClipScreen::cleanupTestCase()
{
    if (m_pattern) {
        m_pattern->closeWriteChannel();
        m_pattern->waitForFinished(5000);
    }
}

void tst_ClipScreen::init()
{
    m_delegate = std::make_unique<RecordingClipDelegate>();
    m_controller = std::make_unique<PZClipScreenController>(m_delegate.get());
    m_handedOff.clear();
    connect(m_controller.get(), &PZClipScreenController::imageCaptured, this,
            [this](const QImage& image) { m_handedOff << image; });
}

void tst_ClipScreen::cleanup()
{
    m_controller.reset();
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    // Without a compositor the pattern draws itself again once the shades
    // are gone; the next test's shade must not picture it half drawn.
    for (const QPoint& p : {QPoint(2, 2), QPoint(130, 680), QPoint(640, 400), QPoint(1277, 797)})
        QTRY_COMPARE(onScreen(p), patternPixel(p.x(), p.y()));
    xdotool({"mousemove", "5", "5"});
}

void tst_ClipScreen::startClip()
{
    m_controller->clipRectangleScreen(QGuiApplication::primaryScreen());
    QVERIFY(mainShade());
    QVERIFY(QTest::qWaitForWindowExposed(mainShade()));
}

void tst_ClipScreen::clipAndEndIt()
{
    startClip();
    QTRY_VERIFY(selectionFrameShows());
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    for (const QPoint& p : {QPoint(2, 2), QPoint(100, 700), QPoint(1277, 797), QPoint(1100, 100)})
        QTRY_COMPARE(onScreen(p), patternPixel(p.x(), p.y()));
}

PZClipShadeWindow* tst_ClipScreen::mainShade() const
{
    for (PZClipShadeWindow* shade : m_controller->shadeWindows()) {
        if (shade->cropOverlayView() == m_controller->cropOverlayView())
            return shade;
    }
    return nullptr;
}

void tst_ClipScreen::everyScreenIsShadedAndTheMainOneHasTheSelection()
{
    startClip();
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(m_controller->shadeWindows().size(), screens.size());
    for (int i = 0; i < screens.size(); ++i) {
        PZClipShadeWindow* shade = m_controller->shadeWindows().at(i);
        QVERIFY(QTest::qWaitForWindowExposed(shade));
        QCOMPARE(shade->windowHandle()->screen(), screens.at(i));
        QCOMPARE(shade->geometry(), screens.at(i)->geometry());
        QVERIFY(shade->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(shade->windowFlags() & Qt::FramelessWindowHint);
    }
    FNResizeableCropOverlayView* overlay = m_controller->cropOverlayView();
    QVERIFY(overlay);
    QCOMPARE(globalRect(overlay->contentView()), kCentred);
    // Only the main screen has a selection and the toolbar, centred inside its bottom edge.
    QVERIFY(!m_controller->shadeWindows().at(1)->cropOverlayView()->contentView());
    PZClipToolbarViewController* toolbar = m_controller->toolbarViewController();
    QVERIFY(toolbar && toolbar->isVisible());
    const QRect bar = globalRect(toolbar);
    QVERIFY(kCentred.contains(bar));
    QCOMPARE(bar.center().x(), kCentred.center().x());
    QCOMPARE(bar.bottom(), kCentred.bottom() + 6 - 10);
    QCOMPARE(toolbar->clipScreenAreaButton()->text(), QStringLiteral("Clip Screen Area"));
    QCOMPARE(toolbar->clipScreenFullButton()->text(), QStringLiteral("Clip Full Screen"));
}

void tst_ClipScreen::theShadeShowsTheScreenDimmedAndTheSelectionClear()
{
    startClip();
    PZClipShadeWindow* shade = mainShade();
    // Xvfb has no compositor: the shade shows the picture taken before it.
    QVERIFY(shade->paintsBackdrop());
    QCOMPARE(shade->backdrop().pixel(700, 300) | 0xff000000u, patternPixel(700, 300));
    const QPoint outside(100, 700), inside(kCentred.center());
    const auto onScreen = [](const QPoint& p) {
        return ScreenCapture::shared().grabRect(QRect(p, QSize(1, 1))).pixel(0, 0) | 0xff000000u;
    };
    const QRgb clear = patternPixel(inside.x(), inside.y());
    QTRY_COMPARE(onScreen(inside), clear);
    const QRgb under = patternPixel(outside.x(), outside.y());
    const QRgb dimmed = onScreen(outside);
    QVERIFY2(qAbs(qRed(dimmed) - qRed(under) / 2) <= 2 && qAbs(qGreen(dimmed) - qGreen(under) / 2) <= 2,
             qPrintable(QString::number(dimmed, 16)));
}

void tst_ClipScreen::theServerDimsTheScreenBeforeTheFirstPaintAsThePaintDoes_data()
{
    QTest::addColumn<bool>("afterAClip");
    QTest::newRow("the first clip") << false;
    // Its picture then goes into the memory the last one left.
    QTest::newRow("a clip after a clip") << true;
}

void tst_ClipScreen::theServerDimsTheScreenBeforeTheFirstPaintAsThePaintDoes()
{
    QFETCH(bool, afterAClip);
    const QRect screen(QPoint(), kMainScreen);
    if (afterAClip) {
        clipAndEndIt();
        if (QTest::currentTestFailed())
            return;
    }
    // No event handled yet: the program has painted nothing.
    m_controller->clipRectangleScreen(QGuiApplication::primaryScreen());
    const QImage first = ScreenCapture::shared().grabRect(screen);
    QVERIFY(!first.isNull());
    for (const QPoint& p : {QPoint(2, 2), QPoint(100, 700), QPoint(1277, 797), QPoint(1100, 100)}) {
        const QRgb under = patternPixel(p.x(), p.y());
        QVERIFY2(halfOf(first.pixel(p), under), qPrintable(QStringLiteral("(%1, %2) is %3 over %4").arg(p.x()).arg(p.y()).arg(first.pixel(p), 0, 16).arg(under, 0, 16)));
    }
    // The selection clear, but for where the frame's handles reach into it
    // (the frame is drawn before the first paint too).
    const QRect inside = kCentred.adjusted(6, 6, -6, -6);
    QCOMPARE(patternMismatches(first.copy(inside), inside.topLeft()), 0);
    // The picture is the screen as it was, not as the server dimmed it.
    QCOMPARE(mainShade()->backdrop().pixel(100, 700) | 0xff000000u, patternPixel(100, 700));

    // Then the program's own paint, its frame and hint over the selection's edges.
    QTRY_VERIFY(selectionFrameShows());
    const QImage painted = ScreenCapture::shared().grabRect(screen);
    // Elsewhere the same pixels within two levels, but for the toolbar.
    const QRegion same = QRegion(screen) - QRegion(kSelectionEdges) + QRegion(kCentred.adjusted(20, 20, -20, -80));
    int differ = 0;
    QString at;
    for (const QRect& part : same) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x) {
                const QRgb a = first.pixel(x, y), b = painted.pixel(x, y);
                if (qAbs(qRed(a) - qRed(b)) > 2 || qAbs(qGreen(a) - qGreen(b)) > 2 || qAbs(qBlue(a) - qBlue(b)) > 2) {
                    if (!differ++)
                        at = QStringLiteral("(%1, %2): %3 then %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16);
                }
            }
        }
    }
    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels, first %2").arg(differ).arg(at)));
}

void tst_ClipScreen::theSelectionsFrameShowsBeforeTheFirstPaint_data()
{
    QTest::addColumn<bool>("afterAClip");
    QTest::newRow("the first clip") << false;
    QTest::newRow("a clip after a clip") << true;
}

void tst_ClipScreen::theSelectionsFrameShowsBeforeTheFirstPaint()
{
    QFETCH(bool, afterAClip);
    if (afterAClip) {
        clipAndEndIt();
        if (QTest::currentTestFailed())
            return;
    }
    // No event handled yet: Qt has painted nothing.
    m_controller->clipRectangleScreen(QGuiApplication::primaryScreen());
    const QImage first = ScreenCapture::shared().grabRect(kSelectionEdges);
    QVERIFY(selectionFrameShows(first));
    // The rest follows with the first paint, the toolbar in the selection...
    const QRect toolbar = globalRect(m_controller->toolbarViewController());
    const QPoint button = globalRect(m_controller->toolbarViewController()->clipScreenAreaButton()).center();
    QCOMPARE(first.pixel(button - kSelectionEdges.topLeft()) | 0xff000000u, patternPixel(button.x(), button.y()));
    QTRY_VERIFY(onScreen(button) != patternPixel(button.x(), button.y()));
    // ...and about the selection's edges it paints what was there already.
    const QImage painted = ScreenCapture::shared().grabRect(kSelectionEdges);
    int differ = 0;
    QString at;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y) | 0xff000000u, b = painted.pixel(x, y) | 0xff000000u;
            if (a != b && !toolbar.contains(kSelectionEdges.topLeft() + QPoint(x, y)) && !differ++)
                at = QStringLiteral("(%1, %2): %3 then %4").arg(x).arg(y).arg(a, 0, 16).arg(b, 0, 16);
        }
    }
    QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 pixels, first %2").arg(differ).arg(at)));
}

void tst_ClipScreen::inputBeforeTheFirstPaintCounts_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QRect>("selection");
    QTest::newRow("Escape") << QStringList{"key", "Escape"} << true << QRect();
    QTest::newRow("a move from inside")
        << QStringList{"mousemove", "640", "400", "mousedown", "1", "mousemove", "690", "420", "mousemove", "740", "440", "mouseup", "1"}
        << false << kCentred.translated(100, 40);
}

void tst_ClipScreen::inputBeforeTheFirstPaintCounts()
{
    QFETCH(QStringList, input);
    QFETCH(bool, ends);
    QFETCH(QRect, selection);
    m_controller->clipRectangleScreen(QGuiApplication::primaryScreen());
    // xdotool runs while this thread handles no event.
    QVERIFY(xdotool(input));
    if (ends) {
        QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
        QTRY_COMPARE(m_delegate->reports, 1);
        return;
    }
    QTRY_COMPARE(globalRect(m_controller->cropOverlayView()->contentView()), selection);
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
}

void tst_ClipScreen::aLaterClipShowsTheScreenAsItIsThen()
{
    startClip();
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());

    // Between the two clips a window appears beside the selection.
    const QPoint spot = kBesideTheSelection.center();
    SolidWindow window(kBesideTheSelection, Qt::red);
    QVERIFY(shownOnScreen(window, qRgb(255, 0, 0)));

    startClip();
    QCOMPARE(mainShade()->backdrop().pixel(spot) | 0xff000000u, qRgb(255, 0, 0));
    QTRY_VERIFY2(halfOf(onScreen(spot), qRgb(255, 0, 0)), qPrintable(QString::number(onScreen(spot), 16)));
}

void tst_ClipScreen::theAreaClipIsWhatTheShadeShowed()
{
    // A window inside the selection changes under the shade, where the user
    // cannot see it: the clip holds what the user saw.
    const QRect frame(kCentred.topLeft() + QPoint(100, 100), QSize(60, 60));
    SolidWindow window(frame, Qt::green);
    QVERIFY(shownOnScreen(window, qRgb(0, 255, 0)));
    startClip();
    QTRY_COMPARE(onScreen(frame.center()), qRgb(0, 255, 0));
    window.setColour(Qt::blue);

    m_controller->toolbarViewController()->clipScreenAreaButton()->click();
    QTRY_COMPARE(m_handedOff.size(), 1);
    const QImage image = m_handedOff.first();
    const QPoint inImage = frame.center() - kCentred.topLeft() - QPoint(5, 5);
    QCOMPARE(image.pixel(inImage) | 0xff000000u, qRgb(0, 255, 0));
    QCOMPARE(image.size(), kCentred.size() - QSize(10, 10));
    QString first;
    QVERIFY2(patternMismatches(image.copy(0, 0, 90, 90), kCentred.topLeft() + QPoint(5, 5), &first) == 0,
             qPrintable(first));
}

void tst_ClipScreen::pointerDragsMoveAndResizeWithinTheLimits_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("selection");
    // The border lies 6 points around the selection: (234, 169, 812, 462).
    QTest::newRow("move from inside") << QPoint(640, 400) << QPoint(740, 440) << kCentred.translated(100, 40);
    QTest::newRow("move is not held to the screen")
        << QPoint(640, 400) << QPoint(100, 100) << kCentred.translated(-540, -300);
    QTest::newRow("bottom middle handle down 30") << QPoint(640, 626) << QPoint(640, 656)
                                                  << QRect(240, 175, 800, 480);
    QTest::newRow("right middle handle leaves the height") << QPoint(1041, 400) << QPoint(941, 300)
                                                           << QRect(240, 175, 700, 450);
    QTest::newRow("top left corner moves both edges") << QPoint(239, 174) << QPoint(199, 154)
                                                      << QRect(200, 155, 840, 470);
    QTest::newRow("no narrower than the smallest border") << QPoint(1041, 400) << QPoint(100, 400) << kCentred;
    // A corner taken to the screen's last pixel takes the edges with it: the
    // whole screen can be chosen.
    QTest::newRow("corner to the screen's edge") << QPoint(1041, 626) << QPoint(1279, 799)
                                                 << QRect(240, 175, 1040, 625);
    QTest::newRow("press outside the band changes nothing") << QPoint(100, 100) << QPoint(300, 300) << kCentred;
}

void tst_ClipScreen::pointerDragsMoveAndResizeWithinTheLimits()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, selection);
    startClip();
    FNResizeableCropOverlayView* overlay = m_controller->cropOverlayView();
    QVERIFY(drag(from, to));
    QTRY_COMPARE(globalRect(overlay->contentView()), selection);
    QVERIFY(!overlay->cropBorderView()->isDragging());
    // The toolbar follows the selection.
    QCOMPARE(globalRect(m_controller->toolbarViewController()).center().x(), selection.center().x());
}

void tst_ClipScreen::otherButtonsAndScreensChangeNothing_data()
{
    QTest::addColumn<QStringList>("pointer");
    QTest::newRow("right click inside the selection") << QStringList{"mousemove", "640", "400", "click", "3"};
    QTest::newRow("right click on the shade") << QStringList{"mousemove", "50", "50", "click", "3"};
    QTest::newRow("drag on the other screen")
        << QStringList{"mousemove", "--screen", "1", "500", "400", "mousedown", "1", "mousemove", "--screen", "1",
                       "600", "500", "mouseup", "1"};
}

void tst_ClipScreen::otherButtonsAndScreensChangeNothing()
{
    QFETCH(QStringList, pointer);
    startClip();
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    QVERIFY(xdotool(pointer));
    QTest::qWait(300);
    QCOMPARE(RecorderDesk::visibleShades().size(), 2);
    QCOMPARE(globalRect(m_controller->cropOverlayView()->contentView()), kCentred);
    QVERIFY(!m_controller->shadeWindows().at(1)->cropOverlayView()->contentView());
    QCOMPARE(m_delegate->reports, 0);
    QVERIFY(m_handedOff.isEmpty());
}

void tst_ClipScreen::escapeRemovesEveryShadeAndReportsLater()
{
    startClip();
    QCOMPARE(RecorderDesk::visibleShades().size(), 2);
    QTRY_VERIFY(mainShade()->isActiveWindow());
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    QVERIFY(m_controller->shadeWindows().isEmpty());
    QVERIFY(!m_controller->eventMonitor());
    QVERIFY(!m_controller->cropOverlayView());
    QCOMPARE(m_delegate->reports, 0);
    QTRY_COMPARE(m_delegate->reports, 1);
    QVERIFY(m_handedOff.isEmpty());
}

void tst_ClipScreen::aWindowMappedLaterGoesUnderTheShade()
{
    startClip();
    const QPoint spot(100, 700);
    const QRgb under = patternPixel(spot.x(), spot.y());
    const auto dimmed = [under](QRgb got) {
        return qAbs(qRed(got) - qRed(under) / 2) <= 2 && qAbs(qGreen(got) - qGreen(under) / 2) <= 2
            && qAbs(qBlue(got) - qBlue(under) / 2) <= 2;
    };
    QTRY_VERIFY(dimmed(onScreen(spot)));
    // Another program maps a window over the shade, raised, once the shade shows.
    QProcess later;
    const auto close = qScopeGuard([&later] {
        later.closeWriteChannel();
        later.waitForFinished(5000);
    });
    later.start(QStringLiteral(PATTERN_WINDOW_PATH), {"40", "640", "120", "120"});
    QVERIFY(later.waitForReadyRead(10000));
    const unsigned long window = later.readLine().trimmed().toULong();
    QVERIFY(window != 0);
    QTRY_VERIFY2(dimmed(onScreen(spot)), qPrintable(QString::number(onScreen(spot), 16)));
    QVERIFY(stackingIndex(window) >= 0);
    QVERIFY(stackingIndex(mainShade()->winId()) > stackingIndex(window));
    // The selection goes on as before.
    QVERIFY(mainShade()->isVisible());
}

void tst_ClipScreen::aSecondRequestLeavesNoSecondKeyMonitor()
{
    startClip();
    startClip();
    QCOMPARE(m_controller->shadeWindows().size(), 2);
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    QTRY_COMPARE(m_delegate->reports, 1);

    // Escape reaches our other windows again: no monitor of the first selection is left.
    KeyCounter other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTest::keyClick(&other, Qt::Key_Escape);
    QCOMPARE(other.escapes, 1);
    QTest::qWait(200);
    QCOMPARE(m_delegate->reports, 1);
}

void tst_ClipScreen::aSecondRequestShowsTheScreenAsBefore()
{
    // A window that draws itself again only when its process gets round to it.
    const QPoint spot = kBesideTheSelection.center();
    SolidWindow window(kBesideTheSelection, Qt::red);
    QVERIFY(shownOnScreen(window, qRgb(255, 0, 0)));
    startClip();
    QTRY_VERIFY(halfOf(onScreen(spot), qRgb(255, 0, 0)));
    // What lay under the first shades has not been drawn again when the
    // second ones are made: they show the first ones' picture, not the shade.
    startClip();
    QCOMPARE(mainShade()->backdrop().pixel(spot) | 0xff000000u, qRgb(255, 0, 0));
    QTRY_VERIFY2(halfOf(onScreen(spot), qRgb(255, 0, 0)), qPrintable(QString::number(onScreen(spot), 16)));
}

void tst_ClipScreen::areaClipTakesTheSelectionFivePointsInside_data()
{
    QTest::addColumn<QRectF>("borderFrame");  // bottom-left overlay coordinates; empty: as it starts
    QTest::addColumn<QRect>("selection");
    QTest::newRow("centred") << QRectF() << kCentred;
    QTest::newRow("400 by 300") << QRectF(94, 394, 412, 312) << QRect(100, 100, 400, 300);
    QTest::newRow("smallest") << QRectF(1000, 100, 64, 64) << QRect(1006, 642, 52, 52);
    // More than half the screen: the clip shares the shade's picture.
    QTest::newRow("most of the screen") << QRectF(94, 54, 1012, 692) << QRect(100, 60, 1000, 680);
}

void tst_ClipScreen::areaClipTakesTheSelectionFivePointsInside()
{
    QFETCH(QRectF, borderFrame);
    QFETCH(QRect, selection);
    startClip();
    FNResizeableCropOverlayView* overlay = m_controller->cropOverlayView();
    if (!borderFrame.isEmpty())
        overlay->setContentFrame(borderFrame);
    QCOMPARE(globalRect(overlay->contentView()), selection);
    QTRY_VERIFY(mainShade()->isActiveWindow());

    // Pressed with the real pointer.
    const QPoint button = globalRect(m_controller->toolbarViewController()->clipScreenAreaButton()).center();
    QVERIFY(xdotool({"mousemove", QString::number(button.x()), QString::number(button.y()), "click", "1"}));
    QTRY_COMPARE(m_handedOff.size(), 1);
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QCOMPARE(m_delegate->reports, 1);
    const QImage image = m_handedOff.first();
    QCOMPARE(image.size(), selection.size() - QSize(10, 10));
    QString first;
    QVERIFY2(patternMismatches(image, selection.topLeft() + QPoint(5, 5), &first) == 0, qPrintable(first));
    QCOMPARE(pixelsNotOpaque(image), 0);

    // The save-to-binder window opens with it.
    PZUploadFileWindowController* save = m_controller->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->uploadImage(), image);
}

void tst_ClipScreen::aSecondClipReusesTheSaveWindow()
{
    startClip();
    m_controller->toolbarViewController()->clipScreenAreaButton()->click();
    QTRY_COMPARE(m_handedOff.size(), 1);
    PZUploadFileWindowController* first = m_controller->uploadFileWindowController();
    QVERIFY(first);
    QTRY_VERIFY(first->window()->isVisible());

    startClip();
    m_controller->cropOverlayView()->setContentFrame(QRectF(94, 394, 412, 312));
    m_controller->toolbarViewController()->clipScreenAreaButton()->click();
    QTRY_COMPARE(m_handedOff.size(), 2);
    QCOMPARE(m_controller->uploadFileWindowController(), first);
    QCOMPARE(first->uploadImage().size(), QSize(390, 290));
    QVERIFY(first->window()->isVisible());
}

void tst_ClipScreen::fullScreenClipTakesTheWholeMainScreen()
{
    startClip();
    // The selection has grown to the whole screen when the shade goes.
    FrameAtHide watcher(m_controller->cropOverlayView());
    mainShade()->installEventFilter(&watcher);
    m_controller->toolbarViewController()->clipScreenFullButton()->click();
    QTRY_COMPARE(m_handedOff.size(), 1);
    QCOMPARE(watcher.frame, QRectF(QPointF(0, 0), QSizeF(kMainScreen)));
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    QCOMPARE(m_delegate->reports, 1);
    const QImage image = m_handedOff.first();
    QCOMPARE(image.size(), kMainScreen);
    QString first;
    QVERIFY2(patternMismatches(image, QPoint(0, 0), &first) == 0, qPrintable(first));
    QCOMPARE(pixelsNotOpaque(image), 0);
    QTRY_VERIFY(m_controller->uploadFileWindowController()->window()->isVisible());
    QCOMPARE(m_controller->uploadFileWindowController()->uploadImage(), image);
}

void tst_ClipScreen::showUploadWindowToFrontRaisesTheSaveWindow()
{
    // Nothing to raise before the first clip.
    m_controller->showUploadWindowToFront();
    startClip();
    m_controller->toolbarViewController()->clipScreenAreaButton()->click();
    QTRY_COMPARE(m_handedOff.size(), 1);
    QWidget* save = m_controller->uploadFileWindowController()->window();
    QTRY_VERIFY(save->isVisible());

    KeyCounter cover;
    cover.setGeometry(save->geometry().adjusted(-20, -20, 20, 20));
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    const auto frontOfOurs = [] {
        for (const WindowDescription& window : WindowList::onScreenWindows()) {
            if (WindowList::isOwnWindow(window))
                return window.number;
        }
        return quint32(0);
    };
    QTRY_COMPARE(frontOfOurs(), quint32(cover.winId()));
    m_controller->showUploadWindowToFront();
    QTRY_COMPARE(frontOfOurs(), quint32(save->winId()));
}

void tst_ClipScreen::withACompositorTheShadeIsTranslucent()
{
    // Another client that holds the compositing manager's selection.
    Display* other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(other, "_NET_WM_CM_S0", False);
    XSetSelectionOwner(other, selection, owner, CurrentTime);
    XSync(other, False);

    auto shade = std::make_unique<PZClipShadeWindow>(QGuiApplication::primaryScreen());
    const bool paintsBackdrop = shade->paintsBackdrop();
    const bool translucent = shade->testAttribute(Qt::WA_TranslucentBackground);
    const bool noBackdrop = shade->backdrop().isNull();
    XCloseDisplay(other);
    QVERIFY(!paintsBackdrop);
    QVERIFY(noBackdrop);
    QVERIFY(translucent);

    // Once the compositor is gone the shade paints the picture again.
    auto bare = std::make_unique<PZClipShadeWindow>(QGuiApplication::primaryScreen());
    QVERIFY(bare->paintsBackdrop());
    QVERIFY(!bare->testAttribute(Qt::WA_TranslucentBackground));
}

void tst_ClipScreen::theClipHotKeyShadesTheScreens()
{
    UserDefaults::standardUserDefaults()->setObject(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("clipScreen"));
    ShellDelegate shell;
    shell.setupShortcuts();
    QVERIFY(shell.hotKeyProblems().isEmpty());
    QVERIFY(xdotool({"key", "ctrl+alt+k"}));
    QTRY_VERIFY(shell.clipScreenController());
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    QCOMPARE(globalRect(shell.clipScreenController()->cropOverlayView()->contentView()), kCentred);
    // The same key again starts afresh instead of stacking shades.
    QVERIFY(xdotool({"key", "ctrl+alt+k"}));
    QTest::qWait(300);
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    QTest::keyClick(shell.clipScreenController()->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    HotKeyCenter::sharedCenter()->unregisterAll();
}

void tst_ClipScreen::eachShellEntryStartsTheClip_data()
{
    ShellEntries::addRows();
}

void tst_ClipScreen::eachShellEntryStartsTheClip()
{
    QFETCH(int, entry);
    ShellDelegate shell;
    switch (entry) {
    case 0:
        // Enabled as it is while signed in.
        shell.captureScreenMenuItem()->setEnabled(true);
        shell.captureScreenMenuItem()->trigger();
        break;
    case 1:
        shell.statusItemPopupViewControllerClipRectangleScreen(nullptr);
        break;
    default:
        shell.webContentWindowControllerClipRectangleScreen(nullptr);
        break;
    }
    PZClipScreenController* controller = shell.clipScreenController();
    QVERIFY(controller);
    QCOMPARE(controller->delegate(), static_cast<PZClipScreenControllerDelegate*>(&shell));
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    // One controller for the run.
    shell.clipRectangleScreen();
    QCOMPARE(shell.clipScreenController(), controller);
    QTest::keyClick(controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
}

void tst_ClipScreen::signOutTakesTheSelectionAway()
{
    ShellDelegate shell;
    shell.clipRectangleScreen();
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    shell.closeAllOpendWindow();
    QVERIFY(!shell.clipScreenController());
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    // The next request makes a new one.
    shell.clipRectangleScreen();
    QVERIFY(shell.clipScreenController());
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
}

void tst_ClipScreen::theUploadFileWindowIsMadeOnceAndOutlivesSignOut()
{
    ShellDelegate shell;
    shell.statusItemPopupViewControllerUploadFile(nullptr);
    PZUploadLocalWindowController* upload = shell.uploadLocalWindowController();
    QVERIFY(upload);
    QTRY_VERIFY(upload->window()->isVisible());
    QVERIFY(upload->openPanel());
    shell.closeAllOpendWindow();
    QCOMPARE(shell.uploadLocalWindowController(), upload);
    upload->cancleButtonClick();
    shell.uploadFileMenuClick();
    QCOMPARE(shell.uploadLocalWindowController(), upload);
    QTRY_VERIFY(upload->window()->isVisible());
}

void tst_ClipScreen::theNextClipShowsTheSameShadesAgain()
{
    startClip();
    const QList<quint32> numbers = windowNumbers(m_controller->shadeWindows());
    const void* buffer = bufferOf(mainShade());
    QVERIFY(buffer);
    const QByteArray mapping = sharedMappingHolding(buffer);
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    QCOMPARE(m_controller->keptShades().keptShades().size(), 2);

    // The same windows, painting into the buffer they had, with a new
    // selection as the first clip's.
    startClip();
    QCOMPARE(windowNumbers(m_controller->shadeWindows()), numbers);
    QVERIFY(m_controller->keptShades().keptShades().isEmpty());
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    QCOMPARE(bufferOf(mainShade()), buffer);
    QCOMPARE(sharedMappingHolding(buffer), mapping);
    QCOMPARE(globalRect(m_controller->cropOverlayView()->contentView()), kCentred);
    QVERIFY(m_controller->toolbarViewController() && m_controller->toolbarViewController()->isVisible());
    QVERIFY(!m_controller->shadeWindows().at(1)->cropOverlayView()->contentView());
    QTRY_VERIFY(mainShade()->isActiveWindow());
    QVERIFY(xdotool({"key", "Escape"}));
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    // Each of the two clips reports its end once.
    QTRY_COMPARE(m_delegate->reports, 2);
    QTest::qWait(300);
    QCOMPARE(m_delegate->reports, 2);
}

void tst_ClipScreen::aShadeShownRightAfterItWasHiddenIsKeyAgain()
{
    PZClipShadeWindow shade(QGuiApplication::primaryScreen());
    shade.makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(&shade));
    QCOMPARE(inputFocus(), shade.winId());
    PZClipShadeWindow::hideShades({&shade});
    // Before the news of the focus leaving it has been handled.
    shade.makeKeyAndOrderFront();
    QTRY_VERIFY(shade.isActiveWindow());
    QCOMPARE(inputFocus(), shade.winId());
    PZClipShadeWindow::hideShades({&shade});
}

void tst_ClipScreen::keptShadesGoAfterAWhile()
{
    startClip();
    QList<QPointer<PZClipShadeWindow>> shades;
    for (PZClipShadeWindow* shade : m_controller->shadeWindows())
        shades << shade;
    const void* buffer = bufferOf(mainShade());
    const QByteArray mapping = sharedMappingHolding(buffer);
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    QVERIFY(shades.first());
    // The windows go with their screen-sized buffers once no clip came.
    const auto gone = [&] {
        return std::none_of(shades.cbegin(), shades.cend(), [](const auto& shade) { return bool(shade); })
            && (mapping.isEmpty() || sharedMappingHolding(buffer) != mapping);
    };
    QTRY_VERIFY_WITH_TIMEOUT(gone(), 60000);
    QVERIFY(m_controller->keptShades().keptShades().isEmpty());
}

void tst_ClipScreen::aCompositorBetweenClipsGetsNewShades()
{
    startClip();
    QList<QPointer<PZClipShadeWindow>> shades;
    for (PZClipShadeWindow* shade : m_controller->shadeWindows())
        shades << shade;
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());

    // A compositing manager starts between the two clips.
    Display* other = XOpenDisplay(nullptr);
    QVERIFY(other);
    const Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, XInternAtom(other, "_NET_WM_CM_S0", False), owner, CurrentTime);
    XSync(other, False);
    m_controller->clipRectangleScreen(QGuiApplication::primaryScreen());
    const QList<PZClipShadeWindow*> now = m_controller->shadeWindows();
    const bool translucent = mainShade() && !mainShade()->paintsBackdrop()
        && mainShade()->testAttribute(Qt::WA_TranslucentBackground);
    XCloseDisplay(other);
    QVERIFY(translucent);
    QCOMPARE(now.size(), 2);
    for (const QPointer<PZClipShadeWindow>& shade : shades)
        QVERIFY(!now.contains(shade.data()));
    QTest::keyClick(m_controller->cropOverlayView(), Qt::Key_Escape);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
}

int main(int argc, char** argv)
{
    PrivateHome home;
    TwoScreenDisplay display;
    if (!display.start())
        return 1;
    int result = 0;
    {
        QApplication app(argc, argv);
        tst_ClipScreen test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}

#include "tst_ClipScreen.moc"
