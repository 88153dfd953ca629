// Capture of a 3840 by 2160 area: the plain grab, and the grab that leaves one
// of our windows out (composed from the windows' own pictures).
#include "Helpers/Categories/ImageScreenshot.h"
#include "Platform/ScreenCapture.h"
#include "Platform/ScreenCapture/PrivateXServer.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QRect k4K(0, 0, 3840, 2160);
// Holds a widget, so it is made after the QApplication in main and reset before that goes; the
// benchmarks run in between.
std::unique_ptr<QWidget> ours;

void captureWhole(benchmark::State& state)
{
    for (auto _ : state) {
        QImage image = ScreenCapture::shared().grabRect(k4K);
        // Uses the result, so that the optimizer cannot drop the grab being timed.
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(captureWhole)->Unit(benchmark::kMillisecond);

void captureLeavingOutOurWindow(benchmark::State& state)
{
    const QList<quint32> except{quint32(ours->winId())};
    ImageScreenshot::imageRectangleScreen(k4K, except);  // the first one starts keeping window pictures
    for (auto _ : state) {
        QImage image = ImageScreenshot::imageRectangleScreen(k4K, except);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(captureLeavingOutOurWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Declared before the application, so it is destroyed after it; its screen matches k4K.
    const PrivateXServer server("3840x2160x24");
    if (server.display().empty())
        return 1;
    // Qt reads both variables while QApplication is constructed, so they are set first.
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    ours = std::make_unique<QWidget>(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    // Spans 800 to 2400 across and 400 to 1300 down, wholly inside k4K.
    ours->setGeometry(800, 400, 1600, 900);
    ours->show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Left to static destruction, the widget would outlive the application.
    ours.reset();
    return 0;
}
