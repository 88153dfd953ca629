// The recording engine with its real sources: the X screen of the test run
// (a pattern another client paints on the root window, one window of ours
// over it) and a private sound server whose microphone is a 440 Hz sine.
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "MovieProbe.h"
#include "SessionEvents.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <signal.h>
#include <sys/prctl.h>

namespace {

constexpr int kWait = 20000;
// Names the case (and row) a run of this program was started for.
constexpr char kRunAlone[] = "RAVELO_RUN_ALONE";
const QRect kRect(100, 100, 301, 201);  // odd on purpose: the movie is 300x200
const QPoint kPointer(150, 260);        // inside, on the red half
const QColor kOurs(255, 0, 255);
const QColor kWallpaper(30, 110, 190);

// Paints the pattern on the root window through its own connection: red left
// half, green right half, and a blue bar that walks across the top.
class RootPattern {
public:
    bool open()
    {
        m_display = XOpenDisplay(nullptr);
        return m_display != nullptr;
    }
    ~RootPattern()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    void paint(int step)
    {
        const Window root = DefaultRootWindow(m_display);
        GC gc = XCreateGC(m_display, root, 0, nullptr);
        fill(gc, 0xff0000, kRect.x(), kRect.y(), kRect.width() / 2, kRect.height());
        fill(gc, 0x00ff00, kRect.x() + kRect.width() / 2, kRect.y(), kRect.width() - kRect.width() / 2, kRect.height());
        const int barX = kRect.x() + (step * 10) % (kRect.width() - 20);
        fill(gc, 0x0000ff, barX, kRect.y(), 20, 20);
        XFreeGC(m_display, gc);
        XFlush(m_display);
    }
    void warpPointer(const QPoint& to)
    {
        XWarpPointer(m_display, None, DefaultRootWindow(m_display), 0, 0, 0, 0, to.x(), to.y());
        XFlush(m_display);
    }

private:
    void fill(GC gc, unsigned long rgb, int x, int y, int w, int h)
    {
        XSetForeground(m_display, gc, rgb);
        XFillRectangle(m_display, DefaultRootWindow(m_display), gc, x, y, unsigned(w), unsigned(h));
    }
    Display* m_display = nullptr;
};

class OurWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), kOurs);
    }
};

bool hasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 40 && qAbs(pixel.green() - colour.green()) < 40
                && qAbs(pixel.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 50 && qAbs(a.green() - b.green()) < 50 && qAbs(a.blue() - b.blue()) < 50;
}

Display* probeDisplay = nullptr;
int probeErrors = 0;
XErrorHandler otherHandler = nullptr;

int countProbeError(Display* display, XErrorEvent* event)
{
    if (display == probeDisplay) {
        ++probeErrors;
        return 0;
    }
    return otherHandler ? otherHandler(display, event) : 0;
}

// Whether the server keeps a picture of `window` apart from the screen, as it
// does for every window while a client has them redirected; asked over a
// connection of its own, as any other client could.
bool isRedirected(WId window)
{
    probeDisplay = XOpenDisplay(nullptr);
    if (!probeDisplay)
        return false;
    probeErrors = 0;
    otherHandler = XSetErrorHandler(countProbeError);
    const Pixmap pixmap = XCompositeNameWindowPixmap(probeDisplay, Window(window));
    XSync(probeDisplay, False);
    const bool redirected = probeErrors == 0;
    if (redirected)
        XFreePixmap(probeDisplay, pixmap);
    XSync(probeDisplay, False);
    XSetErrorHandler(otherHandler);
    XCloseDisplay(probeDisplay);
    probeDisplay = nullptr;
    return redirected;
}

// The sound library's own word that a stream of ours failed, seen on any thread.
std::atomic<int> streamErrors{0};
QtMessageHandler otherMessages = nullptr;

void countStreamErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Stream error")))
        ++streamErrors;
    if (otherMessages)
        otherMessages(type, context, message);
}

// Delegate calls from the session's queues, with one hook: the moment the
// microphone's failure is told, which is also when the session ends itself.
class LostMicrophoneEvents : public SessionEvents {
public:
    std::function<void()> onMicrophoneFailed;
    void captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession* session, const PZCaptureError& error) override
    {
        SessionEvents::captureScreenSessionRuntimeErrorDidOccur(session, error);
        if (error.code == PZCaptureError::MicrophoneFailed && onMicrophoneFailed)
            onMicrophoneFailed();
    }
};

bool ffprobePlays(const QString& path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    return probe.waitForFinished(30000) && probe.exitCode() == 0 && probe.readAllStandardError().isEmpty()
        && probe.readAllStandardOutput().trimmed().toDouble() > 0;
}

}  // namespace

class tst_CaptureScreenRecording : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QProcess m_sound;
    RootPattern m_pattern;

    bool pactl(const QStringList& arguments)
    {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // The sound server of this test, its microphone the default source.
    bool startSoundServer()
    {
        m_sound.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Off the session bus: a sound server of another test there would refuse to start beside ours, and without
        // a display no bus is started for it through the X server.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_sound.setProcessEnvironment(environment);
        // Gone with the test, even when it crashes.
        m_sound.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_sound.start(QStringLiteral("pulseaudio"),
                      {"--daemonize=no", "-n", "--exit-idle-time=-1", "--load=module-native-protocol-unix",
                       "--load=module-null-sink sink_name=out",
                       "--load=module-sine-source source_name=mic rate=44100 frequency=440"});
        if (!m_sound.waitForStarted())
            return false;
        if (!QTest::qWaitFor([&] { return pactl({"info"}); }, kWait))
            return false;
        return pactl({"set-default-source", "mic"});
    }

    void stopSoundServer()
    {
        if (m_sound.state() == QProcess::NotRunning)
            return;
        m_sound.terminate();
        if (!m_sound.waitForFinished(5000))
            m_sound.kill();
        m_sound.waitForFinished(5000);
    }

    // Whether this run of the program was started for the current case (and row) alone.
    static bool isTheRunAlone() { return qEnvironmentVariable(kRunAlone) == currentCase(); }
    static QString currentCase()
    {
        const QString tag = QLatin1String(QTest::currentDataTag());
        return QLatin1String(QTest::currentTestFunction()) + (tag.isEmpty() ? QString() : QLatin1Char(':') + tag);
    }
    // Runs the current case (and row) in a process of its own: this program again.
    static void runAlone()
    {
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kRunAlone), currentCase());
        run.setProcessEnvironment(environment);
        run.start(QCoreApplication::applicationFilePath(), {currentCase()});
        QVERIFY(run.waitForStarted());
        const bool ended = run.waitForFinished(120000);
        if (!ended)
            run.kill();
        run.waitForFinished(5000);
        const QByteArray output = run.readAll();
        const bool passed = ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
        if (!passed)
            fwrite(output.constData(), 1, size_t(output.size()), stderr);
        QVERIFY2(passed, "the case's own run failed: its output is above");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
            QSKIP("pulseaudio is not installed");
        // A sound server of this test alone, whatever else runs beside it.
        const QString runtime = m_dir.filePath(QStringLiteral("pulse"));
        qputenv("PULSE_RUNTIME_PATH", runtime.toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + runtime + "/native").toUtf8());
        QVERIFY(startSoundServer());
        QVERIFY(m_pattern.open());
    }
    void cleanupTestCase() { stopSoundServer(); }

    void recordsTheScreenAndTheMicrophoneWithAPause()
    {
        OurWindow ours;
        ours.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        ours.setGeometry(kRect.x() + 200, kRect.y() + 120, 60, 50);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        QVERIFY(!isRedirected(ours.winId()));

        int step = 0;
        m_pattern.paint(step);
        m_pattern.warpPointer(kPointer);
        QTimer walk;
        QObject::connect(&walk, &QTimer::timeout, [&] { m_pattern.paint(++step); });
        walk.start(100);

        SessionEvents events;
        PZCaptureScreenSession session;
        session.setDelegate(&events);
        session.setFrameRate(4);
        session.setExceptWinodwArray({quint32(ours.winId())});
        const QString path = m_dir.filePath(QStringLiteral("screen.mov"));
        session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, kWait);
        session.startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, kWait);
        // Our window is left out of the movie from its own picture.
        QVERIFY(isRedirected(ours.winId()));
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 1.5, kWait);
        session.pauseRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("pause"), 1, kWait);
        QTest::qWait(1000);  // a paused second, left out of the movie
        session.resumeRecording();
        QTRY_COMPARE_WITH_TIMEOUT(session.status(), 2u, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 3.0, kWait);
        const double pictureClock = session.countRecordedDuration();
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);
        walk.stop();
        QCOMPARE(events.finishError(), 0);
        QCOMPARE(events.errorCodes(), QList<int>{});
        QCOMPARE(events.finishPath(), path);
        // Once it is over the server keeps no window's picture for it: every
        // window that maps would pay for one.
        QTRY_VERIFY_WITH_TIMEOUT(!isRedirected(ours.winId()), kWait);

        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.opened);
        QCOMPARE(movie.video.codec, QStringLiteral("h264"));
        QCOMPARE(movie.video.width, 300);
        QCOMPARE(movie.video.height, 200);
        QCOMPARE(movie.audio.codec, QStringLiteral("aac"));
        QCOMPARE(movie.audio.sampleRate, 8000);
        QVERIFY2(movie.audioRms > 0.1, qPrintable(QString::number(movie.audioRms)));
        QVERIFY2(qAbs(movie.toneHz - 440) < 30, qPrintable(QString::number(movie.toneHz)));
        QVERIFY2(movie.video.packets > 5, qPrintable(QString::number(movie.video.packets)));
        const QString times = QStringLiteral("video %1-%2 audio %3-%4, last picture at %5, picture clock %6")
                                  .arg(movie.video.start)
                                  .arg(movie.video.end)
                                  .arg(movie.audio.start)
                                  .arg(movie.audio.end)
                                  .arg(movie.videoTimes.isEmpty() ? -1 : movie.videoTimes.last())
                                  .arg(pictureClock);
        QVERIFY2(qAbs(movie.video.start - movie.audio.start) < 0.04, qPrintable(times));
        QVERIFY2(qAbs(movie.video.end - movie.audio.end) < 0.04, qPrintable(times));
        // The sine source hands its sound on in blocks of up to two seconds:
        // placed where it was heard, it makes the movie no longer than what
        // was recorded, and the last picture (the pattern moves all the time)
        // lasts no longer than a quarter second.
        QVERIFY2(qAbs(movie.audio.end - pictureClock) < 0.3, qPrintable(times));
        QVERIFY2(movie.video.end - movie.videoTimes.last() < 0.25 + 0.04, qPrintable(times));

        for (const QImage& picture : {movie.firstPicture, movie.lastPicture}) {
            QVERIFY(near(picture.pixelColor(20, 150), Qt::red));
            QVERIFY(near(picture.pixelColor(170, 60), Qt::green));
            // The arrow, its tip on the pointer.
            const QPoint tip = kPointer - kRect.topLeft();
            QVERIFY(near(picture.pixelColor(tip + QPoint(2, 6)), Qt::black));
            QVERIFY(near(picture.pixelColor(tip + QPoint(-3, -3)), Qt::red));
            QVERIFY2(!hasColour(picture, kOurs), "our own window was recorded");
        }
    }

    void theDesktopBackgroundShowsUnderOurWindow()
    {
        // A wallpaper as the setters leave it: the root's background, named on the root.
        Display* dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        const Window root = DefaultRootWindow(dpy);
        const int screen = DefaultScreen(dpy);
        const Pixmap wallpaper = XCreatePixmap(dpy, root, unsigned(DisplayWidth(dpy, screen)),
                                               unsigned(DisplayHeight(dpy, screen)), unsigned(DefaultDepth(dpy, screen)));
        GC gc = XCreateGC(dpy, wallpaper, 0, nullptr);
        XSetForeground(dpy, gc, kWallpaper.rgb() & 0xffffff);
        XFillRectangle(dpy, wallpaper, gc, 0, 0, unsigned(DisplayWidth(dpy, screen)), unsigned(DisplayHeight(dpy, screen)));
        XFreeGC(dpy, gc);
        const Atom rootPixmap = XInternAtom(dpy, "_XROOTPMAP_ID", False);
        XChangeProperty(dpy, root, rootPixmap, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&wallpaper), 1);
        XSetWindowBackgroundPixmap(dpy, root, wallpaper);
        XClearWindow(dpy, root);
        XSync(dpy, False);

        const QRect area(560, 100, 200, 120);
        OurWindow ours;
        ours.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        ours.setGeometry(area.x() + 60, area.y() + 30, 60, 50);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));

        SessionEvents events;
        PZCaptureScreenSession session;
        session.setDelegate(&events);
        session.setFrameRate(4);
        session.setExceptWinodwArray({quint32(ours.winId())});
        const QString path = m_dir.filePath(QStringLiteral("desktop.mov"));
        session.recordToPath(path, QRectF(area), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, kWait);
        session.startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 1.0, kWait);
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);

        XSetWindowBackgroundPixmap(dpy, root, None);
        XDeleteProperty(dpy, root, rootPixmap);
        XClearWindow(dpy, root);
        XFreePixmap(dpy, wallpaper);
        XCloseDisplay(dpy);

        QCOMPARE(events.finishError(), 0);
        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.opened);
        for (const QImage& picture : {movie.firstPicture, movie.lastPicture}) {
            // Beside our window, and where it stands: the desktop as the screen shows it.
            QVERIFY2(near(picture.pixelColor(10, 10), kWallpaper), qPrintable(picture.pixelColor(10, 10).name()));
            QVERIFY2(near(picture.pixelColor(90, 55), kWallpaper), qPrintable(picture.pixelColor(90, 55).name()));
            QVERIFY2(!hasColour(picture, kOurs), "our own window was recorded");
        }
    }

    void theSoundServersDefaultSourceIsRecorded()
    {
        // A second microphone, listed after the first, made the server's default.
        QProcess load;
        load.start(QStringLiteral("pactl"),
                   {"load-module", "module-sine-source", "source_name=second", "rate=44100", "frequency=880"});
        QVERIFY(load.waitForFinished(10000) && load.exitCode() == 0);
        const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
        QVERIFY(pactl({"set-default-source", "second"}));

        SessionEvents events;
        PZCaptureScreenSession session;
        session.setDelegate(&events);
        session.setFrameRate(4);
        const QString path = m_dir.filePath(QStringLiteral("second.mov"));
        session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, kWait);
        session.startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 1.5, kWait);
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);

        QVERIFY(pactl({"set-default-source", "mic"}));
        QVERIFY(pactl({"unload-module", module}));
        QCOMPARE(events.finishError(), 0);
        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.audio.present);
        QVERIFY2(movie.audioRms > 0.1, qPrintable(QString::number(movie.audioRms)));
        QVERIFY2(qAbs(movie.toneHz - 880) < 60, qPrintable(QString::number(movie.toneHz)));
    }

    void noMicrophoneIsReportedAndALaterRecordingWorks()
    {
        QProcess list;
        list.start(QStringLiteral("pactl"), {"list", "short", "modules"});
        QVERIFY(list.waitForFinished(10000));
        QString module;
        for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
            if (line.contains(QStringLiteral("module-sine-source")))
                module = line.section('\t', 0, 0);
        QVERIFY(!module.isEmpty());
        QVERIFY(pactl({"unload-module", module}));

        SessionEvents events;
        PZCaptureScreenSession session;
        session.setDelegate(&events);
        const QString path = m_dir.filePath(QStringLiteral("silent.mov"));
        session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
        // Past this the session could not even be stopped: end here rather than hang.
        if (!QTest::qWaitFor([&] { return !events.errorCodes().isEmpty(); }, kWait))
            qFatal("no error reached the session: the microphone's start hangs");
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);
        QCOMPARE(events.finishError(), 3);
        QVERIFY(!QFile::exists(path));

        QVERIFY(pactl({"load-module", "module-sine-source", "source_name=mic", "rate=44100", "frequency=440"}));
        QVERIFY(pactl({"set-default-source", "mic"}));
        SessionEvents again;
        session.setDelegate(&again);
        session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(again.count("ready"), 1, kWait);
        session.startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(again.count("start"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 1.0, kWait);
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(again.count("finish"), 1, kWait);
        QCOMPARE(again.finishError(), 0);
        QVERIFY(MovieProbe::read(path).audio.present);
    }

    void aMicrophoneThatNeverOpensIsReported()
    {
        // The sound server is stopped and then killed: for a process of its own.
        if (!isTheRunAlone()) {
            runAlone();
            return;
        }
        PZCaptureScreenSession session;
        const QString path = m_dir.filePath(QStringLiteral("never.mov"));
        {
            // The sound library connected to the server, as an earlier recording leaves it.
            SessionEvents earlier;
            session.setDelegate(&earlier);
            session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
            QTRY_COMPARE_WITH_TIMEOUT(earlier.count("ready"), 1, kWait);
            session.stopRecording();
            QTRY_COMPARE_WITH_TIMEOUT(earlier.count("finish"), 1, kWait);
        }
        SessionEvents events;
        session.setDelegate(&events);
        // The server answers nothing from now on, and dies a moment after the microphone is asked for.
        QVERIFY(::kill(pid_t(m_sound.processId()), SIGSTOP) == 0);
        session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
        QTimer::singleShot(1500, &m_sound, [this] { ::kill(pid_t(m_sound.processId()), SIGKILL); });
        if (!QTest::qWaitFor([&] { return !events.errorCodes().isEmpty(); }, kWait))
            qFatal("no error reached the session: the microphone's start hangs");
        QCOMPARE(events.errorCodes().first(), int(PZCaptureError::NoMicrophone));
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);
        QCOMPARE(events.finishError(), int(PZCaptureScreenSession::NothingRecorded));
        QVERIFY(!QFile::exists(path));
        m_sound.waitForFinished(5000);
    }

    // Each row takes the sound server away while a recording runs.
    void stopRightAfterTheMicrophoneIsLost_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::newRow("right after the server stops") << "server stopped";
        QTest::newRow("after the stream error") << "stream error";
        QTest::newRow("racing the end it makes itself") << "auto end";
    }
    void stopRightAfterTheMicrophoneIsLost()
    {
        QFETCH(QString, moment);
        // The sound library of a process never finds a server again once it lost one: each row runs
        // in a process of its own.
        if (!isTheRunAlone()) {
            runAlone();
            return;
        }
        QCOMPARE(m_sound.state(), QProcess::Running);
        streamErrors = 0;
        otherMessages = qInstallMessageHandler(countStreamErrors);
        const auto restore = qScopeGuard([] { qInstallMessageHandler(otherMessages); });

        PZCaptureScreenSession session;
        const QString path = m_dir.filePath(QStringLiteral("lost %1.mov").arg(moment));
        session.setFrameRate(4);
        // Asked first on this thread, as the recorder asks before it records: the sound library's
        // connection then lives here, not on the session's queue.
        QVERIFY(session.hasMicrophone());
        auto tried = std::make_unique<LostMicrophoneEvents>();
        session.setDelegate(tried.get());
        session.recordToPath(path, QRectF(kRect), QGuiApplication::primaryScreen());
        QTRY_COMPARE_WITH_TIMEOUT(tried->count("ready"), 1, kWait);
        LostMicrophoneEvents& events = *tried;
        session.startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 1.5, kWait);

        std::atomic<bool> stopAsked{false};
        if (moment == QLatin1String("auto end"))
            // Queued from the audio queue just before the session queues its own stop.
            events.onMicrophoneFailed = [&session, &stopAsked] {
                if (!stopAsked.exchange(true))
                    QMetaObject::invokeMethod(&session, &PZCaptureScreenSession::stopRecording, Qt::QueuedConnection);
            };
        stopSoundServer();
        if (moment == QLatin1String("stream error"))
            QTRY_VERIFY_WITH_TIMEOUT(streamErrors > 0, kWait);
        if (moment == QLatin1String("server stopped"))
            QCOMPARE(session.status(), unsigned(PZCaptureScreenSession::Recording));
        // The session may have ended itself by now: the press comes all the same.
        if (moment != QLatin1String("auto end"))
            session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, kWait);
        if (moment == QLatin1String("auto end"))
            QVERIFY(stopAsked);

        // It ends with what it has, and says why.
        QCOMPARE(events.finishError(), int(PZCaptureScreenSession::MicrophoneLost));
        QCOMPARE(events.finishPath(), path);
        QVERIFY(events.errorCodes().contains(PZCaptureError::MicrophoneFailed));
        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.opened);
        QVERIFY(movie.video.present && movie.audio.present);
        QVERIFY2(movie.video.end >= 1.0, qPrintable(QString::number(movie.video.end)));
        QVERIFY(!movie.lastPicture.isNull());
        QVERIFY(ffprobePlays(path));
    }
};

QTEST_MAIN(tst_CaptureScreenRecording)
#include "tst_CaptureScreenRecording.moc"
