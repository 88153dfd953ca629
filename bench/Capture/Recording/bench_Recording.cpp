// Usage: bench_Recording [seconds of the long recording, default 120]
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "MovieProbe.h"
#include "Platform/ScreenCapture/PrivateXServer.h"
#include "SessionEvents.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRegion>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process so far, from its own record.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The name in parentheses may hold spaces: the fields are counted after it.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Runs the event loop (idle, not spinning) for that long.
void run(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        run(20);
    }
    return true;
}

// A window of another client over the whole screen showing a desktop that
// changes every 100 ms, as the recorder meets a user's screen: a picture
// twice the screen's size (soft colours with grain, panels, lines of text)
// held in the server, of which the window shows a part that pans, with a
// window dragged across it and a line of text that changes. Drawn by the
// server from the pixmap: the bench's own process spends next to nothing.
class Painter {
public:
    explicit Painter(Display* display)
        : m_display(display)
    {
        const int screen = DefaultScreen(m_display);
        const Window root = DefaultRootWindow(m_display);
        m_window = XCreateSimpleWindow(m_display, root, 0, 0, kWidth, kHeight, 0, BlackPixel(m_display, screen),
                                       BlackPixel(m_display, screen));
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(m_display, m_window, CWOverrideRedirect, &attributes);
        m_desktop = XCreatePixmap(m_display, root, kWidth * 2, kHeight * 2, unsigned(DefaultDepth(m_display, screen)));
        m_gc = XCreateGC(m_display, m_window, 0, nullptr);
        drawDesktop(DefaultVisual(m_display, screen), DefaultDepth(m_display, screen));
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
    }
    ~Painter()
    {
        XFreeGC(m_display, m_gc);
        XFreePixmap(m_display, m_desktop);
        XDestroyWindow(m_display, m_window);
        XFlush(m_display);
    }
    void paint()
    {
        ++m_step;
        // Pans slowly across the picture, as a scrolled page or a moved view.
        const int x = (m_step * 7) % kWidth;
        const int y = (m_step * 3) % kHeight;
        XCopyArea(m_display, m_desktop, m_window, m_gc, x, y, kWidth, kHeight, 0, 0);
        // A window dragged across, its content from elsewhere in the picture.
        const int wx = (m_step * 23) % (kWidth - 640);
        const int wy = 200 + (m_step * 11) % (kHeight - 680);
        XCopyArea(m_display, m_desktop, m_window, m_gc, kWidth + 100, kHeight + 100, 640, 480, wx, wy);
        XSetForeground(m_display, m_gc, 0x202020);
        XFillRectangle(m_display, m_window, m_gc, 0, 0, kWidth, 24);
        XSetForeground(m_display, m_gc, 0xf0f0f0);
        const QByteArray clock = QByteArray("step ") + QByteArray::number(m_step) + "  " + QByteArray::number(m_step * 97 % 10007);
        XDrawString(m_display, m_window, m_gc, 12, 17, clock.constData(), int(clock.size()));
        XFlush(m_display);
    }

private:
    static constexpr int kWidth = 1920;
    static constexpr int kHeight = 1080;

    void drawDesktop(Visual* visual, int depth)
    {
        const int width = kWidth * 2;
        const int height = kHeight * 2;
        XImage* image = XCreateImage(m_display, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width),
                                     unsigned(height), 32, 0);
        image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
        quint32 noise = 12345;
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<quint32*>(image->data + qsizetype(y) * image->bytes_per_line);
            for (int x = 0; x < width; ++x) {
                noise = noise * 1664525u + 1013904223u;
                const int grain = int(noise >> 28) - 8;
                const int r = 128 + int(90 * std::sin(x * 0.004 + y * 0.001)) + grain;
                const int g = 128 + int(80 * std::sin(y * 0.006 - x * 0.002 + 1.0)) + grain;
                const int b = 128 + int(70 * std::sin((x + y) * 0.003 + 2.0)) + grain;
                row[x] = quint32(std::clamp(r, 0, 255) << 16 | std::clamp(g, 0, 255) << 8 | std::clamp(b, 0, 255));
            }
        }
        XPutImage(m_display, m_desktop, m_gc, image, 0, 0, 0, 0, unsigned(width), unsigned(height));
        XDestroyImage(image);
        // Panels of text, as documents, mail and terminals hold.
        for (int panel = 0; panel < 12; ++panel) {
            const int px = 60 + (panel % 4) * 940;
            const int py = 80 + (panel / 4) * 700;
            XSetForeground(m_display, m_gc, panel % 3 == 0 ? 0xfafafa : panel % 3 == 1 ? 0x1e1e2e
                                                                                       : 0xeef2f8);
            XFillRectangle(m_display, m_desktop, m_gc, px, py, 860, 620);
            XSetForeground(m_display, m_gc, panel % 3 == 1 ? 0xd0d0d0 : 0x303030);
            for (int line = 0; line < 40; ++line) {
                QByteArray text;
                for (int word = 0; word < 14; ++word)
                    text += QByteArray("lorem ipsum dolor sit amet consectetur adipiscing elit").mid((line * 7 + word * 5 + panel) % 40, 3 + (word + line) % 7) + ' ';
                XDrawString(m_display, m_desktop, m_gc, px + 16, py + 24 + line * 15, text.constData(), int(text.size()));
            }
        }
    }

    Display* m_display;
    Window m_window = 0;
    Pixmap m_desktop = 0;
    GC m_gc = nullptr;
    int m_step = 0;
};

// A window of ours over the recording, as the recorder shows its shade and
// toolbar: painted once, left out of the movie by its number.
class ChromeWindow : public QRasterWindow {
public:
    ChromeWindow(const QRect& geometry, const QColor& colour)
        : m_colour(colour)
    {
        setFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                 | Qt::WindowTransparentForInput);
        setGeometry(geometry);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), m_colour); }

private:
    QColor m_colour;
};

}  // namespace

int main(int argc, char** argv)
{
    const int longSeconds = argc > 1 ? std::atoi(argv[1]) : 120;
    if (qEnvironmentVariableIsEmpty("RAVELO_MODULE_PATH"))
        qputenv("RAVELO_MODULE_PATH", RAVELO_MODULE_BUILD_DIR);
    PrivateXServer server("1920x1080x24", "+extension Composite +extension DAMAGE");
    if (server.display().empty()) {
        std::fprintf(stderr, "no private X server\n");
        return 1;
    }
    qputenv("DISPLAY", server.display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("pulse"));
    qputenv("PULSE_RUNTIME_PATH", runtime.toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + runtime + "/native").toUtf8());
    QGuiApplication app(argc, argv);

    QProcess sound;
    sound.start(QStringLiteral("pulseaudio"),
                {"--daemonize=no", "-n", "--exit-idle-time=-1", "--load=module-native-protocol-unix",
                 "--load=module-null-sink sink_name=out",
                 "--load=module-sine-source source_name=mic rate=44100 frequency=440"});
    auto pactl = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    };
    if (!sound.waitForStarted() || !waitFor([&] { return pactl({"info"}); }) || !pactl({"set-default-source", "mic"})) {
        std::fprintf(stderr, "no private sound server\n");
        return 1;
    }

    Display* display = XOpenDisplay(server.display().c_str());
    auto painter = std::make_unique<Painter>(display);
    QTimer walk;
    QObject::connect(&walk, &QTimer::timeout, [&] { painter->paint(); });
    walk.start(100);

    const QRectF screen(0, 0, 1920, 1080);
    // 1. CPU for ten seconds of a changing screen with sound, beside FFmpeg's
    // own screen grabber recording the same rectangle at the same time with
    // the writer's settings (the same size, frame rate, picture bit rate,
    // key-frame interval, encoder preset and threads; the same sound): both
    // meet the same load of a shared machine. First the whole screen alone,
    // then a selection as the recorder meets it, its shade over the screen cut
    // out over the selection and its toolbar inside, both left out by number.
    const QRect selection(160, 90, 1600, 900);
    ChromeWindow shade(screen.toRect(), QColor(0, 0, 0, 160));
    shade.setMask(QRegion(screen.toRect()) - QRegion(selection));
    ChromeWindow toolbar(QRect(selection.left() + 40, selection.bottom() - 80, 320, 44), QColor(0x30, 0x30, 0x30));
    auto beside = [&](const QRect& rect, const QList<quint32>& except, const char* name) {
        QProcess ffmpeg;
        const QString out = dir.filePath("ffmpeg.mov");
        QFile::remove(out);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-loglevel", "error", "-nostats", "-y", "-f", "x11grab", "-framerate", "4", "-video_size",
                      QStringLiteral("%1x%2").arg(rect.width()).arg(rect.height()), "-i",
                      QStringLiteral("%1+%2,%3").arg(QString::fromStdString(server.display())).arg(rect.x()).arg(rect.y()),
                      "-f", "pulse", "-sample_rate", "44100", "-channels", "1", "-i", "mic", "-c:v", "libx264",
                      "-preset", "ultrafast", "-tune", "zerolatency", "-b:v",
                      QString::number(qint64(rect.width() * rect.height() * double(0.6f))), "-g", "4", "-bf", "0",
                      "-threads", "1", "-pix_fmt", "yuv420p", "-c:a", "aac", "-aac_coder", "fast", "-b:a", "32000",
                      "-ar", "8000", "-ac", "1", out});
        // Its header is written once both inputs run: what comes after is recording.
        if (!ffmpeg.waitForStarted() || !waitFor([&] { return QFileInfo(out).size() > 0; }))
            return false;
        SessionEvents events;
        PZCaptureScreenSession session;
        session.setDelegate(&events);
        session.setFrameRate(4);
        session.setExceptWinodwArray(except);
        session.recordToPath(dir.filePath("cpu.mov"), QRectF(rect), app.primaryScreen());
        if (!waitFor([&] { return events.count("ready") == 1; }))
            return false;
        session.startRecording();
        if (!waitFor([&] { return events.count("start") == 1; }))
            return false;
        run(1000);
        const double before = cpuSeconds(RUSAGE_SELF);
        const double theirsBefore = processCpuSeconds(ffmpeg.processId());
        const double serverBefore = processCpuSeconds(server.pid());
        QElapsedTimer wall;
        wall.start();
        run(10000);
        const double used = cpuSeconds(RUSAGE_SELF) - before;
        const double theirs = processCpuSeconds(ffmpeg.processId()) - theirsBefore;
        const double served = processCpuSeconds(server.pid()) - serverBefore;
        const double seconds = wall.elapsed() / 1000.0;
        session.stopRecording();
        ffmpeg.write("q");
        ffmpeg.closeWriteChannel();
        waitFor([&] { return events.count("finish") == 1; });
        waitFor([&] { return ffmpeg.state() == QProcess::NotRunning; }, 60000);
        const MovieProbe movie = MovieProbe::read(dir.filePath("cpu.mov"));
        const MovieProbe reference = MovieProbe::read(out);
        std::printf("%s: recorder %.1f %%, ffmpeg x11grab %.1f %% of one core over the same %.1f s "
                    "(movies %dx%d and %dx%d); the X server %.1f %%\n",
                    name, 100 * used / seconds, 100 * theirs / seconds, seconds, movie.video.width, movie.video.height,
                    reference.video.width, reference.video.height, 100 * served / seconds);
        if (theirs > 0)
            std::printf("  recorder / ffmpeg: %.2f\n", used / theirs);
        return true;
    };
    if (!beside(screen.toRect(), {}, "the whole screen"))
        return 1;
    shade.show();
    toolbar.show();
    if (!waitFor([&] { return shade.isExposed() && toolbar.isExposed(); }))
        return 1;
    if (!beside(selection, {quint32(shade.winId()), quint32(toolbar.winId())}, "a selection under its shade and toolbar"))
        return 1;
    shade.hide();
    toolbar.hide();
    // 2. A long recording with three pauses: where sound and picture end.
    {
        SessionEvents events;
        PZCaptureScreenSession session;
        session.setDelegate(&events);
        session.setFrameRate(4);
        session.recordToPath(dir.filePath("long.mov"), screen, app.primaryScreen());
        waitFor([&] { return events.count("ready") == 1; });
        session.startRecording();
        waitFor([&] { return events.count("start") == 1; });
        // The time recorded, by the wall clock: from the start to the stop, pauses left out.
        QElapsedTimer recorded;
        recorded.start();
        qint64 pausedMs = 0;
        // After a pause the sound goes on with the next picture, where the
        // picture clock (quarter seconds) will be: the movie gains that step.
        // The picture clock at the last pause holds all steps before it.
        double steps = 0;
        for (int pause = 1; pause <= 3; ++pause) {
            waitFor([&] { return session.countRecordedDuration() >= longSeconds * pause / 4.0; }, longSeconds * 1000);
            const qint64 pausedAt = recorded.elapsed();
            // The duration read lags the clock by the tick that made it.
            steps = session.countRecordedDuration() + 0.25 - (pausedAt - pausedMs) / 1000.0;
            session.pauseRecording();
            waitFor([&] { return events.count("pause") == pause; });
            run(1500);
            session.resumeRecording();
            pausedMs += recorded.elapsed() - pausedAt;
            waitFor([&] { return session.status() == 2; });
        }
        waitFor([&] { return session.countRecordedDuration() >= longSeconds; }, longSeconds * 1000);
        const double pictureClock = session.countRecordedDuration();
        const double wallSeconds = (recorded.elapsed() - pausedMs) / 1000.0;
        session.stopRecording();
        waitFor([&] { return events.count("finish") == 1; });
        const MovieProbe movie = MovieProbe::read(dir.filePath("long.mov"));
        // Sound placed late (behind the picture) makes the movie longer than
        // the time recorded; the floor is that time with the picture clock's steps.
        std::printf("long recording, three pauses: recorded %.3f s by the wall clock, picture clock %.3f s; "
                    "movie video %.3f-%.3f s, sound %.3f-%.3f s\n",
                    wallSeconds, pictureClock, movie.video.start, movie.video.end, movie.audio.start, movie.audio.end);
        std::printf("  sound and picture: start %.1f ms apart, end %.1f ms apart; the sound ends %.1f ms after the "
                    "time recorded with the picture clock's steps at the pauses (%.1f ms) (budget 40 ms)\n",
                    1000 * (movie.video.start - movie.audio.start), 1000 * (movie.video.end - movie.audio.end),
                    1000 * (movie.audio.end - wallSeconds - steps), 1000 * steps);
    }
    walk.stop();
    // Its window goes on the display's connection, before that closes.
    painter.reset();
    XCloseDisplay(display);
    sound.terminate();
    sound.waitForFinished(5000);
    return 0;
}
