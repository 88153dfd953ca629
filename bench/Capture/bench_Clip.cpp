// The screen clip on a private 4K X server: from the clip hot key pressed to
// the shade with its selection painted and on the screen, and from the area button to the picture
// of a selection as large as the screen. Beside them, floors of the same run:
// the same hot key showing a minimal full-screen window that paints a grab of
// the screen, and a bare grab of the screen. The hot key is also timed after
// a recording that left a window of ours out of its pictures, and while one runs.
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Clip/PZClipScreenController.h"
#include "Capture/Clip/PZClipScreenControllerDelegate.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Platform/WindowSystem.h"
#include "Capture/Recording/PZScreenFrameSource.h"
#include "Platform/HotKeyCenter.h"
#include "Platform/ScreenCapture.h"
#include "Platform/ScreenCapture/PrivateXServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <QThread>
#undef KeyPress

namespace {

class QuietDelegate : public PZClipScreenControllerDelegate {
public:
    void clipScreenControllerDidCliped(PZClipScreenController*) override {}
};

QuietDelegate delegate;
std::unique_ptr<PZClipScreenController> controller;
Display* keyboard = nullptr;

// The floor's window: a grab of the screen, painted as it is.
class MinimalShade : public QWidget {
public:
    MinimalShade()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void showOver(QScreen* screen)
    {
        m_grab = ScreenCapture::shared().grabRect(screen->geometry());
        setGeometry(screen->geometry());
        show();
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(0, 0, m_grab);
        painted = true;
    }

private:
    QImage m_grab;
};
std::unique_ptr<MinimalShade> floorShade;

void pressHotKey(KeySym key)
{
    const KeyCode control = XKeysymToKeycode(keyboard, XK_Control_L);
    const KeyCode alt = XKeysymToKeycode(keyboard, XK_Alt_L);
    const KeyCode k = XKeysymToKeycode(keyboard, key);
    for (KeyCode code : {control, alt, k})
        XTestFakeKeyEvent(keyboard, code, True, 0);
    for (KeyCode code : {k, alt, control})
        XTestFakeKeyEvent(keyboard, code, False, 0);
    XFlush(keyboard);
}

void pressClipHotKey()
{
    pressHotKey(XK_k);
}

// Counts the paints of the selection's overlay: a paint event is handled at
// once and its backing store flushed before the event loop turns again.
class OverlayPaints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && controller && watched == controller->cropOverlayView())
            ++count;
        return false;
    }
};
OverlayPaints overlayPaints;

bool mainShadeExposed()
{
    for (PZClipShadeWindow* shade : controller->shadeWindows()) {
        if (shade->cropOverlayView() == controller->cropOverlayView() && shade->windowHandle()
            && shade->windowHandle()->isExposed())
            return true;
    }
    return false;
}

bool selectionPainted()
{
    return mainShadeExposed() && overlayPaints.count > 0;
}

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// What the application's event loop does between two clips: run the events and
// delete what was left for deletion (processEvents alone, outside exec(), keeps it).
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void cancelClip()
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(controller->cropOverlayView(), &escape);
    waitFor([] { return controller->shadeWindows().isEmpty(); });
    settle();
}

// Idle memory is let go of some seconds after the last use.
void idle(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// One hot key, timed until the selection is painted and on the screen, then
// the clip cancelled; false when the shade never showed.
bool timeHotKey(benchmark::State& state)
{
    overlayPaints.count = 0;
    const auto start = std::chrono::steady_clock::now();
    pressClipHotKey();
    if (!waitFor(selectionPainted)) {
        state.SkipWithError("the shade never showed");
        return false;
    }
    // Until the server has put the painted picture on the screen.
    WindowSystem::sync();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    cancelClip();
    return true;
}

void hotKeyToSelectionShown(benchmark::State& state)
{
    const int idleFirst = int(state.range(0));
    for (auto _ : state) {
        idle(idleFirst);
        if (!timeHotKey(state))
            return;
    }
}
// Clip after clip, and the first clip after a while without one.
BENCHMARK(hotKeyToSelectionShown)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(hotKeyToSelectionShown)->Arg(12000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A recording's pictures on a thread of their own, as the engine takes them:
// our `window` left out, which has the server keep every window's picture.
class Recording {
public:
    explicit Recording(const QWidget& window)
        : m_window(quint32(window.winId()))
    {
    }
    // Runs until end(); false when no picture could be taken.
    bool begin()
    {
        std::promise<bool> started;
        std::future<bool> taken = started.get_future();
        // A QThread, as the engine's queues are: the damage watch needs one.
        m_thread.reset(QThread::create([this, &started] {
            PZScreenFrameSource source;
            QString error;
            bool ok = source.start(
                QRect(0, 0, 640, 480), {m_window}, [] {}, &error);
            for (int i = 0; ok && i < 3; ++i)
                ok = !source.capture().isNull();
            started.set_value(ok);
            m_ended.get_future().wait();
            source.stop();
        }));
        m_thread->start();
        return taken.get();
    }
    void end()
    {
        m_ended.set_value();
        m_thread->wait();
    }

private:
    quint32 m_window;
    std::promise<void> m_ended;
    std::unique_ptr<QThread> m_thread;
};

// Arg 0: the recording ended before the hot key; 1: it runs meanwhile.
void hotKeyToSelectionShownBesideARecording(benchmark::State& state)
{
    const bool during = state.range(0) == 1;
    QWidget ours(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    ours.setGeometry(100, 100, 200, 150);
    ours.show();
    waitFor([&ours] { return ours.windowHandle() && ours.windowHandle()->isExposed(); });
    for (auto _ : state) {
        auto recording = std::make_unique<Recording>(ours);
        if (!recording->begin()) {
            state.SkipWithError("the recording took no picture");
            recording->end();
            return;
        }
        if (!during) {
            recording->end();
            recording.reset();
        }
        settle();
        const bool shown = timeHotKey(state);
        if (recording)
            recording->end();
        if (!shown)
            return;
    }
}
BENCHMARK(hotKeyToSelectionShownBesideARecording)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void floorHotKeyToMinimalWindowPainted(benchmark::State& state)
{
    for (auto _ : state) {
        floorShade = std::make_unique<MinimalShade>();
        const auto start = std::chrono::steady_clock::now();
        pressHotKey(XK_j);
        if (!waitFor([] { return floorShade && floorShade->painted && floorShade->windowHandle()->isExposed(); })) {
            state.SkipWithError("the minimal window never showed");
            return;
        }
        WindowSystem::sync();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        floorShade.reset();
        settle();
    }
}
BENCHMARK(floorHotKeyToMinimalWindowPainted)->UseManualTime()->Unit(benchmark::kMillisecond);

void areaClipOfTheWholeScreen(benchmark::State& state)
{
    QImage taken;
    const QMetaObject::Connection keep = QObject::connect(controller.get(), &PZClipScreenController::imageCaptured,
                                                          [&taken](const QImage& image) { taken = image; });
    for (auto _ : state) {
        state.PauseTiming();
        overlayPaints.count = 0;
        controller->clipRectangleScreen(QGuiApplication::primaryScreen());
        waitFor(selectionPainted);
        FNResizeableCropOverlayView* overlay = controller->cropOverlayView();
        overlay->setContentFrame(QRectF(QPointF(0, 0), QSizeF(overlay->size())));
        taken = QImage();
        state.ResumeTiming();
        controller->clipToolbarViewControllerClipScreenArea(controller->toolbarViewController());
        if (taken.isNull()) {
            state.SkipWithError("no picture");
            return;
        }
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    QObject::disconnect(keep);
}
BENCHMARK(areaClipOfTheWholeScreen)->Unit(benchmark::kMillisecond);

void floorBareGrabOfTheWholeScreen(benchmark::State& state)
{
    for (auto _ : state) {
        const QImage grab = ScreenCapture::shared().grabRect(QGuiApplication::primaryScreen()->geometry());
        benchmark::DoNotOptimize(grab.constBits());
    }
}
BENCHMARK(floorBareGrabOfTheWholeScreen)->Unit(benchmark::kMillisecond);

// Resident memory, and of it what is shared memory (the grabs' segments).
void printMemory(const char* when)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    QByteArray rss, shmem;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed();
        else if (line.startsWith("RssShmem:"))
            shmem = line.mid(9).trimmed();
    }
    std::printf("%s: RSS %s, of it shared memory %s\n", when, rss.constData(), shmem.constData());
}

}  // namespace

int main(int argc, char** argv)
{
    const PrivateXServer server("3840x2160x24");
    if (server.display().empty())
        return 1;
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    keyboard = XOpenDisplay(server.display().c_str());
    if (!keyboard)
        return 1;
    controller = std::make_unique<PZClipScreenController>(&delegate);
    app.installEventFilter(&overlayPaints);
    HotKeyCenter::sharedCenter()->registerHotKey(QStringLiteral("clipScreen"), QKeySequence(QStringLiteral("Ctrl+Alt+K")),
                                                 [] { controller->clipRectangleScreen(PZClipScreenController::mainScreen()); });
    HotKeyCenter::sharedCenter()->registerHotKey(QStringLiteral("floor"), QKeySequence(QStringLiteral("Ctrl+Alt+J")), [] {
        if (floorShade)
            floorShade->showOver(QGuiApplication::primaryScreen());
    });
    settle();
    printMemory("idle before the first clip (floor)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    settle();
    printMemory("just after the clips");
    idle(12000);
    printMemory("idle after the clips");
    controller.reset();
    XCloseDisplay(keyboard);
    return 0;
}
