// The recorder in a Wayland session whose ScreenCast portal starts streams:
// the compositor renders in software, so its frames come in shared memory
// (scripts/wayland-screencopy-shim). A native window of a known colour shows
// what XWayland alone cannot see: in the recorder's shades, which paint the
// Screenshot portal's picture, and in a movie recorded from the real stream.
#include "Agent/PZAgentInformation.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZRecordScreenControllerEx.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Capture/Recording/PZStreamSources.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Platform/PortalScreenCast.h"
#include "Platform/Recording/AudioInput.h"
#include "Platform/ScreenCapture.h"
#include "Platform/UserDefaults.h"
#include "SDK/RiZevadoRED.h"

#include "MovieProbe.h"
#include "SessionEvents.h"
#include "Support/AlertAnswerer.h"
#include "Support/SdkRecorder.h"
#include "Support/Recording/RecorderDesk.h"
#include "Support/Recording/SineMicrophone.h"
#include "Support/Wayland/ColourWindowProcess.h"
#include "Support/Wayland/WaylandSession.h"

#include <QApplication>
#include <QPushButton>
#include <QDBusConnection>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

namespace {

const QColor kColour(40, 170, 90);

// Compares channel by channel, the tolerance included. The movie checks pass 24 instead of 8, as
// encoding shifts the colours: a green from 146 to 194 then still counts as 170.
bool near(const QColor& got, const QColor& want, int tolerance = 8)
{
    return qAbs(got.red() - want.red()) <= tolerance && qAbs(got.green() - want.green()) <= tolerance
        && qAbs(got.blue() - want.blue()) <= tolerance;
}

// Hears the portal-shaped answers another process sends.
class Answers : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> results;
public slots:
    // Connected by name through SLOT(), so its argument types have to stay the same as in the
    // connect and disconnect strings; the compiler does not notice a mismatch. The portal's
    // response code comes first and is not looked at.
    void response(uint, const QVariantMap& answer) { results << answer; }
};

// A window of ours that counts the clicks it gets.
class ClickCounter : public QWidget {
public:
    // Bypassing the window manager leaves the place and the stacking to X itself, so that the
    // window can be put exactly under the toolbar and come up over it in XWayland's order.
    ClickCounter()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
    }
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

// A Start answer's results sent over the session bus from python's own
// D-Bus binding, as the portal sends them; `streams` is python.
bool sendAnswer(const QString& streams)
{
    QProcess python;
    // The row's text is evaluated with pair() and stream() in reach: stream(7, size=pair(1024,
    // 768)) becomes a struct of a uint32 7 and a dictionary whose size is a pair of int32 inside a
    // variant. The signal names no receiver, and the flush gets it out before python ends.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import dbus, sys\n"
                                                       "def pair(a, b): return dbus.Struct((dbus.Int32(a), dbus.Int32(b)), variant_level=1)\n"
                                                       "def stream(node, **p): return dbus.Struct((dbus.UInt32(node), dbus.Dictionary(p, signature='sv')))\n"
                                                       "results = eval(sys.argv[1])\n"
                                                       "m = dbus.lowlevel.SignalMessage('/org/ravelo/test', 'org.ravelo.test.Answer', 'Response')\n"
                                                       "m.append(dbus.UInt32(0), dbus.Dictionary(results, signature='sv'), signature='ua{sv}')\n"
                                                       "bus = dbus.SessionBus(); bus.send_message(m); bus.flush()\n"),
                  streams});
    // A row that python cannot evaluate ends it with a nonzero exit code, so a typing error shows
    // up here and not as a signal that never comes. The exit code means something only after a
    // normal exit, hence both checks.
    return python.waitForFinished(20000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// Starts the portal's stream of the screen on `cast`, which keeps it going;
// the stream's PipeWire connection, or -1 (the portal's reason printed) when none came.
int startStream(PortalScreenCast& cast, PortalScreenCast::Stream* stream)
{
    QSignalSpy started(&cast, &PortalScreenCast::started);
    QSignalSpy failed(&cast, &PortalScreenCast::failed);
    cast.start();
    if (!QTest::qWaitFor([&] { return started.count() + failed.count() == 1; }, 60000) || !failed.isEmpty()) {
        qWarning("the portal started no stream: %s", qPrintable(failed.value(0).value(0).toString()));
        return -1;
    }
    *stream = started.first().at(1).value<PortalScreenCast::Stream>();
    return started.first().at(0).toInt();
}

}  // namespace

// The microphone and the native window are set up once and shared by the tests. These climb from
// the parts to the whole: the reading of the portal's answer, the stream itself, the recorder's
// shades, a recording session on the stream, and then the complete recorder with its toolbar.
class tst_WaylandRecordStream : public QObject {
    Q_OBJECT
public:
    explicit tst_WaylandRecordStream(WaylandSession& session)
        : m_session(session)
        , m_window(QStringLiteral(COLOUR_WINDOW_PATH), kColour)
    {
        // The recorder asks for a microphone before the desktop's stream.
        SineMicrophone::useFolder(m_soundFolder.filePath(QStringLiteral("pulse")));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_sound.start(30000));
        // The recorder refuses to start before the sound server shows its microphone.
        QTRY_VERIFY_WITH_TIMEOUT(AudioInput::isAvailable(), 30000);
        QVERIFY(m_window.show(m_session, QSize(300, 300)));
        m_windowArea = m_window.area();
        // ScreenCapture must be unavailable: otherwise the tests below could pass with pictures
        // that did not come through the portals.
        QVERIFY(!ScreenCapture::shared().isAvailable());
    }

    void cleanupTestCase()
    {
        m_window.close();
    }

    void theStartAnswerIsRead_data()
    {
        // `results` is python for sendAnswer(). The columns after `found` are compared only when
        // it is true, so the last two rows just fill them up.
        QTest::addColumn<QString>("results");
        QTest::addColumn<bool>("found");
        QTest::addColumn<uint>("node");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a monitor") << "{'streams': [stream(7, position=pair(1280, 0), size=pair(1024, 768), source_type=dbus.UInt32(1, variant_level=1))]}"
                                   << true << 7u << true << QPoint(1280, 0) << QSize(1024, 768);
        QTest::newRow("no position") << "{'streams': [stream(7, size=pair(1024, 768))]}" << true << 7u << false
                                     << QPoint() << QSize(1024, 768);
        // A position that is not a pair of numbers counts as none, and the stream is still taken.
        QTest::newRow("a position of another type")
            << "{'streams': [stream(7, position=dbus.String('left', variant_level=1))]}" << true << 7u << false
            << QPoint() << QSize();
        QTest::newRow("the first of two") << "{'streams': [stream(7, position=pair(0, 0)), stream(9, position=pair(1280, 0))]}"
                                          << true << 7u << true << QPoint(0, 0) << QSize();
        // An empty array needs its signature, since python cannot tell the type of its elements
        // from it.
        QTest::newRow("no stream") << "{'streams': dbus.Array([], signature='(ua{sv})')}" << false << 0u << false
                                   << QPoint() << QSize();
        QTest::newRow("no streams at all") << "{'restore_token': dbus.String('x', variant_level=1)}" << false << 0u
                                           << false << QPoint() << QSize();
    }

    void theStartAnswerIsRead()
    {
        QFETCH(QString, results);
        QFETCH(bool, found);
        QFETCH(uint, node);
        QFETCH(bool, hasPosition);
        QFETCH(QPoint, position);
        QFETCH(QSize, size);
        Answers answers;
        // The empty first argument takes the signal from any sender, as python's name on the bus
        // is not known beforehand. The connection stands before sendAnswer(), which returns only
        // after the signal is sent.
        QVERIFY(QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/ravelo/test"),
                                                      QStringLiteral("org.ravelo.test.Answer"),
                                                      QStringLiteral("Response"), &answers,
                                                      SLOT(response(uint, QVariantMap))));
        // The answer goes over the real bus because nested structs then arrive as raw D-Bus
        // arguments, as from a portal, and not as ready Qt values; firstStream() has to unpack
        // them.
        QVERIFY(sendAnswer(results));
        QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), 1, 20000);
        PortalScreenCast::Stream stream;
        QCOMPARE(PortalScreenCast::firstStream(answers.results.first(), &stream), found);
        if (found) {
            QCOMPARE(stream.node, quint32(node));
            QCOMPARE(stream.position.has_value(), hasPosition);
            if (hasPosition)
                QCOMPARE(*stream.position, position);
            QCOMPARE(stream.size, size);
        }
        QDBusConnection::sessionBus().disconnect(QString(), QStringLiteral("/org/ravelo/test"),
                                                 QStringLiteral("org.ravelo.test.Answer"), QStringLiteral("Response"),
                                                 &answers, SLOT(response(uint, QVariantMap)));
    }

    void thePortalPlacesItsStream()
    {
        PortalScreenCast cast;
        PortalScreenCast::Stream stream;
        const int fd = startStream(cast, &stream);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(stream.node != 0);
        QVERIFY(stream.position.has_value());
        QCOMPARE(*stream.position, QGuiApplication::primaryScreen()->geometry().topLeft());
        QCOMPARE(stream.size, QGuiApplication::primaryScreen()->geometry().size());
    }

    void theRecordersShadesPaintThePortalsPicture()
    {
        PZRecordScreenControllerEx recorder(nullptr, nullptr, nullptr);
        AlertAnswerer answerer(PZAlertBlocks::kFirstButtonReturn);
        recorder.recordScreen(nullptr);
        // The wait also ends on an alert, whose text is then the failure message, so a refusal
        // does not cost the full minute.
        QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::visibleShades().size() == QGuiApplication::screens().size() || !answerer.message.isEmpty(),
                                 60000);
        QVERIFY2(answerer.message.isEmpty(), qPrintable(answerer.message));
        QCOMPARE(recorder.state(), PZRecordScreenControllerEx::State::Selecting);
        QVERIFY(recorder.cropOverlayView() && recorder.cropOverlayView()->contentView());
        const QWidget* content = recorder.cropOverlayView()->contentView();
        const QRect selection(content->mapToGlobal(QPoint(0, 0)), content->size());
        // On screen, the window dimmed beside the selection, not black.
        const QPoint beside(m_windowArea.left() + 10, m_windowArea.bottom() - 10);
        QVERIFY(!selection.contains(beside));
        QColor seen;
        // `seen` keeps the last colour read, so a failure can name it. Green has to lie between 34
        // and 136 and blue above 18: darker than the window, but not black.
        const bool dimmed = QTest::qWaitFor(
            [&] {
                seen = m_session.screen().pixelColor(beside);
                return seen.green() < kColour.green() * 0.8 && seen.green() > kColour.green() * 0.2
                    && seen.blue() > kColour.blue() * 0.2;
            },
            20000);
        QVERIFY2(dimmed, qPrintable(seen.name()));
        // It is the portal's picture, the native window in its place.
        PZClipShadeWindow* shade = RecorderDesk::visibleShades().value(0);
        QVERIFY(shade->paintsBackdrop());
        // The backdrop itself is undimmed: the window is found in it by its full colour, while the
        // dimming seen on the screen comes on top of it.
        QCOMPARE(ColourWindowProcess::areaOf(shade->backdrop(), kColour), m_windowArea);
        recorder.resizeableCropOverlayViewCancleSelected(recorder.cropOverlayView());
        QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
        QCOMPARE(recorder.state(), PZRecordScreenControllerEx::State::Idle);
    }

    void aSecondOfTheWindowFromTheRealStream()
    {
        PortalScreenCast cast;
        PortalScreenCast::Stream stream;
        const int fd = startStream(cast, &stream);
        QVERIFY(fd >= 0);
        QScreen* screen = QGuiApplication::primaryScreen();

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("movie.mov"));
        SessionEvents events;
        PZCaptureScreenSession session;
        session.setSources(PZStreamSources::sources(
            fd, stream.node, PZStreamSources::streamArea(stream.position, stream.size, screen->geometry())));
        // The sources take their own copy of the connection when the recording opens them.
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        session.setDelegate(&events);
        session.setFrameRate(4);
        // 160 by 120 around the middle of the window: 80 left and 60 up from the centre. A movie
        // of this area holds just the window's colour, so each sampled point can be checked
        // against it.
        const QRect rect(m_windowArea.center() - QPoint(80, 60), QSize(160, 120));
        session.recordToPath(path, QRectF(rect), screen);
        // Each step waits for the event of the one before: recordToPath() leads to ready,
        // startRecording() to start, stopRecording() to finish. The file is read only after
        // finish, when it is complete.
        QTRY_COMPARE_WITH_TIMEOUT(events.count("ready"), 1, 30000);
        session.startRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("start"), 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(session.countRecordedDuration() >= 1.0, 30000);
        session.stopRecording();
        QTRY_COMPARE_WITH_TIMEOUT(events.count("finish"), 1, 30000);
        QCOMPARE(events.finishError(), 0);

        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.opened);
        QCOMPARE(movie.video.width, rect.width());
        QCOMPARE(movie.video.height, rect.height());
        QVERIFY(movie.video.packets >= 1);
        // Three points in each picture, near two opposite corners and in the middle. The last
        // picture shows that the stream still gave the window's colour when the recording ended.
        for (const QImage& picture : {movie.firstPicture, movie.lastPicture}) {
            for (const QPoint& at : {QPoint(5, 5), QPoint(80, 60), QPoint(150, 110)})
                QVERIFY2(near(picture.pixelColor(at), kColour, 24), qPrintable(picture.pixelColor(at).name()));
        }
    }

    // The whole recorder: the selection over the window, "Start Record", a
    // second, Stop; the movie is made from the real stream.
    void theRecorderRecordsTheWindowFromTheStream()
    {
        SdkRecorder sdkDelegate;
        QTemporaryDir folder;
        RiZevadoRED sdk(QStringLiteral("ravelo-test"), folder.filePath(QStringLiteral("sdk")), &sdkDelegate);
        PZAgentInformation agent(UserDefaults::standardUserDefaults());
        agent.setUserCap(200ULL * 1024 * 1024);
        PZRecordScreenControllerEx recorder(nullptr, &sdk, &agent);
        AlertAnswerer answerer(PZAlertBlocks::kFirstButtonReturn);
        recorder.recordScreen(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.state() == PZRecordScreenControllerEx::State::Selecting || !answerer.message.isEmpty(),
                                 60000);
        QVERIFY2(answerer.message.isEmpty(), qPrintable(answerer.message));
        QTRY_VERIFY(recorder.toolbarViewController() && recorder.cropOverlayView()->contentView());
        recorder.recordToolbarViewControllerStartNote(recorder.toolbarViewController());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), PZRecordScreenControllerEx::State::Recording, 60000);
        // The region, the toolbar's frame and the file name are read while the recording runs,
        // because Stop takes the recorder on to its next state and they need not hold afterwards.
        const QRect selection = recorder.selectedRegion();
        QVERIFY2(m_windowArea.contains(selection), "the selection is not over the window");
        const QRect toolbar = recorder.toolbarWindowController()->window()->frameGeometry();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.captureSession() && recorder.captureSession()->countRecordedDuration() >= 1.0,
                                 30000);
        const QString path = recorder.recordFileName();
        recorder.recordToolbarWindowControllerStop(recorder.toolbarWindowController());
        // The upload window is the sign that the movie is finished; reading the file earlier could
        // find it incomplete.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.uploadFileWindowController(), 30000);
        const MovieProbe movie = MovieProbe::read(path);
        QVERIFY(movie.opened);
        // Two pixels of difference are allowed each way, so a selection of 301 by 201 may become a
        // movie of 300 by 200.
        QVERIFY(qAbs(movie.video.width - selection.width()) <= 2 && qAbs(movie.video.height - selection.height()) <= 2);
        // Live: the window's colour, but for the pointer the portal draws in;
        // the program's toolbar stands outside the selection.
        QVERIFY(!toolbar.intersects(selection));
        for (const QImage& picture : {movie.firstPicture, movie.lastPicture}) {
            int other = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    other += near(picture.pixelColor(x, y), kColour, 24) ? 0 : 1;
            // The limit is one pixel in a hundred, worked out in whole numbers: a picture of 320
            // by 240 has 76800 pixels, so 767 others pass and 768 fail. That leaves room for the
            // pointer.
            QVERIFY2(other < picture.width() * picture.height() / 100,
                     qPrintable(QStringLiteral("%1 pixels are not the window's").arg(other)));
        }
        sdk.cleanup();
    }

    // A window of ours shown and activated under the toolbar while it
    // records, as one clicked there is: in XWayland's order it would lie over
    // the toolbar; Stop, clicked with the seat's pointer, still stops.
    void stopIsClickedAfterAnotherWindowCameUp()
    {
        SdkRecorder sdkDelegate;
        QTemporaryDir folder;
        RiZevadoRED sdk(QStringLiteral("ravelo-test"), folder.filePath(QStringLiteral("sdk")), &sdkDelegate);
        PZAgentInformation agent(UserDefaults::standardUserDefaults());
        agent.setUserCap(200ULL * 1024 * 1024);
        PZRecordScreenControllerEx recorder(nullptr, &sdk, &agent);
        AlertAnswerer answerer(PZAlertBlocks::kFirstButtonReturn);
        QProcess pointer;
        // Started before the recorder, so that the pointer is on the seat when the windows appear.
        // Its first "ok" says it is ready for commands.
        pointer.start(QStringLiteral("python3"), {QStringLiteral(RAVELO_SOURCE_DIR "/tests/Support/Wayland/virtual-pointer.py")});
        QVERIFY(answered(pointer));
        recorder.recordScreen(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.state() == PZRecordScreenControllerEx::State::Selecting || !answerer.message.isEmpty(),
                                 60000);
        QVERIFY2(answerer.message.isEmpty(), qPrintable(answerer.message));
        QTRY_VERIFY(recorder.toolbarViewController() && recorder.cropOverlayView()->contentView());
        recorder.recordToolbarViewControllerStartNote(recorder.toolbarViewController());
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), PZRecordScreenControllerEx::State::Recording, 60000);
        PZRecordToolbarWindowController* toolbar = recorder.toolbarWindowController();
        QVERIFY(QTest::qWaitForWindowExposed(toolbar->window()));
        ClickCounter under;
        // 30 pixels more on each side, so the window surrounds the toolbar: a frame of 200 by 40
        // gives one of 260 by 100. A click on Stop that misses the toolbar then lands in `under`
        // and is counted.
        under.setGeometry(toolbar->window()->frameGeometry().adjusted(-30, -30, 30, 30));
        under.show();
        under.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&under));
        // Gives the X server and the compositor time to settle the new stacking order; being
        // exposed does not say which window is on top.
        QTest::qWait(300);
        const QPoint stop = toolbar->stopButton()->mapToGlobal(toolbar->stopButton()->rect().center());
        pointer.write(QStringLiteral("move %1 %2\nclick\n").arg(stop.x()).arg(stop.y()).toLatin1());
        // The two commands are answered with one "ok" each, so two are read before the result is
        // checked.
        QVERIFY(answered(pointer) && answered(pointer));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.state(), PZRecordScreenControllerEx::State::Idle, 15000);
        // Looked at after the recorder has stopped, when the click has already been delivered;
        // zero shows that it did not reach the window underneath.
        QCOMPARE(under.clicks, 0);
        pointer.closeWriteChannel();
        QVERIFY(pointer.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.uploadFileWindowController(), 30000);
        sdk.cleanup();
    }

private:
    // The next "ok" of the virtual pointer.
    static bool answered(QProcess& pointer)
    {
        // The wait also ends when the script has died; an empty line is then not "ok", so the
        // caller fails at once instead of after 10 seconds. The event loop runs meanwhile, which
        // lets the windows react.
        if (!QTest::qWaitFor([&] { return pointer.canReadLine() || pointer.state() == QProcess::NotRunning; }, 10000))
            return false;
        return pointer.readLine().trimmed() == "ok";
    }

    WaylandSession& m_session;
    // Declared before m_sound and so destroyed after it: the folder is removed only when the
    // microphone that uses it is gone.
    QTemporaryDir m_soundFolder;
    SineMicrophone m_sound;
    ColourWindowProcess m_window;
    QRect m_windowArea;
};

// The test object needs the session in its constructor; QTEST_MAIN could not be used here, as it
// creates the object without arguments.
RAVELO_WAYLAND_STREAM_TEST_MAIN(tst_WaylandRecordStream)
#include "tst_WaylandRecordStream.moc"
