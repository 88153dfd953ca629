// The capture-input recorder as a user meets it: its own X server with two
// screens, a private sound server whose microphone is a 440 Hz sine. The area
// on the main screen, Escape and the right button, "Start Record" with the
// countdown at once, pause and resume, the movie in the save-to-binder window,
// the size limit, and no microphone.
#include <QFileDialog>

#include "Agent/PZAgentInformation.h"
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/OlderRecorder/PZRecordScreenController.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZButton.h"
#include "Platform/UserDefaults.h"
#include "Support/AlertAnswerer.h"
#include "Support/Recording/NoiseWindow.h"
#include "Support/Recording/MovieFolderSdk.h"
#include "Support/Recording/RecorderDesk.h"
#include "Support/Recording/RecorderDeskMain.h"
#include "Support/Recording/SineMicrophone.h"
#include "Transfer/PZUploadFileWindowController.h"

#include "MovieProbe.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

using State = PZRecordScreenController::State;

// Milliseconds, for steps that wait on the countdown, the recorder or the sound server. The QTRY
// macros without a timeout keep Qt's own default of five seconds.
constexpr int kWait = 30000;
// kCentred follows from this size: (1280 - 800) / 2 = 240 and (800 - 450) / 2 = 175. Change one
// and the other has to follow.
const QSize kMainScreen(1280, 800);
// 800 by 450 centred on the main screen.
const QRect kCentred(240, 175, 800, 450);
// A limit a movie of a picture that changes all the time (NoiseWindow) meets within seconds.
constexpr qint64 kBusyCap = 400 * 1024;
// Less than the first second of such a movie.
constexpr qint64 kFirstSecondCap = 32 * 1024;

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every run gets
// a recorder of its own, while the sound server, the SDK folder and the agent are shared by all.
// Input mostly goes through the X server as real keys and clicks, so its effects are waited for
// with the QTRY macros.
class tst_RecordScreenController : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void theAreaIsChosenOnTheMainScreen();
    void escapeOrTheRightButtonOnlyTakesTheShadesAway_data();
    void escapeOrTheRightButtonOnlyTakesTheShadesAway();
    void aRecordingWithAPauseGoesToTheSaveWindow();
    void theSizeLimitStopsItAndTheMovieStillGoesToTheBinders_data();
    void theSizeLimitStopsItAndTheMovieStillGoesToTheBinders();
    void withoutAMicrophoneTheScreenIsGivenBack();
    void aRecorderLetGoWhileTheSizeLimitAlertWaitsOpensNothing();

private:
    // Not slots, so Qt Test does not take these two for tests. A failed check in them returns from
    // the helper only; the calling test runs on with the failure recorded.
    void choose();
    void pressStartRecord();

    // Members go in reverse order of declaration: the recorder before the agent and the SDK it was
    // built with, and the folder last.
    QTemporaryDir m_dir;
    SineMicrophone m_sound;
    std::unique_ptr<MovieFolderSdk> m_sdk;
    PZAgentInformation m_agent{UserDefaults::standardUserDefaults()};
    std::unique_ptr<PZRecordScreenController> m_recorder;
    // The states signalled since init(), in order. They also show states too short for a polling
    // check to catch.
    QList<State> m_states;
};

// A skip here skips every test of the class. The screens are checked first, so a wrong desktop
// fails even where pulseaudio is absent.
void tst_RecordScreenController::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), kMainScreen);
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        QSKIP("pulseaudio is not installed");
    QVERIFY(m_sound.start(kWait));
    m_sdk = std::make_unique<MovieFolderSdk>(m_dir.filePath(QStringLiteral("sdk")));
}

void tst_RecordScreenController::cleanupTestCase()
{
    // The recorder was built on the SDK's object, so it goes first.
    m_recorder.reset();
    m_sdk.reset();
}

void tst_RecordScreenController::init()
{
    // The agent outlives each test, so this undoes the small limits that the size limit tests
    // leave in it.
    m_agent.setUserCap(200ULL * 1024 * 1024);
    m_recorder = std::make_unique<PZRecordScreenController>(m_sdk->sdk(), &m_agent);
    m_states.clear();
    // Connected after construction, so the list holds only what the test itself sets off; the
    // first entry is expected to be Choosing.
    connect(m_recorder.get(), &PZRecordScreenController::stateChanged, this, [this](State state) { m_states << state; });
}

// Runs after a failed test too, when a choice or a recording may still be under way. The next test
// counts visible shades, so the old ones must be gone first; the pointer is parked outside
// kCentred.
void tst_RecordScreenController::cleanup()
{
    m_recorder.reset();
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    RecorderDesk::xdotool({"mousemove", "5", "5"});
}

void tst_RecordScreenController::choose()
{
    m_recorder->recordScreen();
    // Compared without a retry: recordScreen() has to enter Choosing before it returns, while the
    // shades, one for each screen, may show later.
    QCOMPARE(m_recorder->state(), State::Choosing);
    QTRY_COMPARE(RecorderDesk::visibleShades().size(), 2);
    // A key from xdotool goes to the window with the focus, so Escape would miss the recorder if
    // it were sent before this.
    QTRY_VERIFY(m_recorder->cropOverlayView()->window()->isActiveWindow());
}

void tst_RecordScreenController::pressStartRecord()
{
    PZRecordToolbarViewController* start = m_recorder->toolbarViewController();
    QVERIFY(start);
    // The click goes to a point on the screen, not to a widget; until the toolbar is exposed it
    // would land on whatever lies there.
    QVERIFY(QTest::qWaitForWindowExposed(start->window()));
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(start->startNoteButton())));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::CountingDown, kWait);
}

void tst_RecordScreenController::theAreaIsChosenOnTheMainScreen()
{
    // The rate of a recorder on which nothing has been set yet.
    QCOMPARE(m_recorder->frameRate(), 4.0f);
    choose();
    const QWidget* content = m_recorder->cropOverlayView()->contentView();
    // Mapped to global coordinates, because kCentred is given in those of the desktop and not of
    // the shade.
    QCOMPARE(QRect(content->mapToGlobal(QPoint(0, 0)), content->size()), kCentred);
    QCOMPARE(m_recorder->cropOverlayView()->window()->screen(), QGuiApplication::primaryScreen());
    QCOMPARE(m_recorder->toolbarViewController()->startNoteButton()->accessibleName(), QStringLiteral("Start Record"));
    QVERIFY(m_recorder->eventMonitor());
    // The other screen is only shaded.
    for (PZClipShadeWindow* shade : RecorderDesk::visibleShades())
        if (shade->cropOverlayView() != m_recorder->cropOverlayView())
            QVERIFY(!shade->cropOverlayView()->contentView());
    // A second request fronts the choice under way and adds nothing.
    m_recorder->recordScreen();
    // Still one shade for each of the two screens, and a single Choosing in the list: the second
    // call must not signal the state again.
    QCOMPARE(m_recorder->shadeWindows().size(), 2);
    QCOMPARE(RecorderDesk::visibleShades().size(), 2);
    QCOMPARE(m_states, QList<State>{State::Choosing});
}

void tst_RecordScreenController::escapeOrTheRightButtonOnlyTakesTheShadesAway_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("escape") << true;
    QTest::newRow("right button") << false;
}

void tst_RecordScreenController::escapeOrTheRightButtonOnlyTakesTheShadesAway()
{
    QFETCH(bool, escape);
    choose();
    // In the other branch 3 is X's number for the right button, and (100, 100) lies outside
    // kCentred, so the click falls on the shade and not on the chosen area.
    if (escape)
        QVERIFY(RecorderDesk::xdotool({"key", "Escape"}));
    else
        QVERIFY(RecorderDesk::clickAt(QPoint(100, 100), 3));
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::visibleShades().isEmpty(), kWait);
    QCOMPARE(m_recorder->state(), State::Idle);
    QVERIFY(m_recorder->shadeWindows().isEmpty());
    // No key monitor is left to end a later choice.
    QVERIFY(!m_recorder->eventMonitor());
    QVERIFY(!m_recorder->captureSession());

    // The next choice starts afresh and keeps its shades until Escape.
    choose();
    QCOMPARE(m_recorder->shadeWindows().size(), 2);
}

void tst_RecordScreenController::aRecordingWithAPauseGoesToTheSaveWindow()
{
    choose();
    pressStartRecord();
    // The countdown runs at once on the selection; the toolbar waits, disabled.
    QCOMPARE(m_states, (QList<State>{State::Choosing, State::CountingDown}));
    // The checks from here to the settings describe the countdown and have to be through before it
    // runs out, since recording removes the countdown view and enables the buttons.
    FNResizeableCropOverlayView* overlay = m_recorder->cropOverlayView();
    QVERIFY(m_recorder->countdownView());
    QCOMPARE(m_recorder->countdownView()->size(), QSize(200, 200));
    QCOMPARE(m_recorder->countdownView()->parentWidget(), overlay->contentView());
    QVERIFY(overlay->cropBorderView()->hideHandleRect());
    QCOMPARE(overlay->cropBorderView()->borderColor(), QColor::fromRgbF(0.79f, 0.2f, 0.08f, 1.0f));
    QTRY_VERIFY(qAbs(overlay->overlayAlpha() - PZRecordScreenController::kRecordingOverlayAlpha) < 1e-6);
    QTRY_VERIFY(!m_recorder->toolbarViewController());
    PZRecordToolbarWindowController* toolbar = m_recorder->toolbarWindowController();
    QVERIFY(toolbar && toolbar->window()->isVisible());
    QVERIFY(!toolbar->recordButton()->isEnabled());
    QVERIFY(!toolbar->stopButton()->isEnabled());
    QVERIFY(!m_recorder->eventMonitor());
    // The area's picture settings: 800 by 450, one bit per pixel a second, mono sound.
    QVERIFY(m_recorder->settings());
    // 800 * 450 = 360000. The session is checked for the same number below, so the settings must
    // reach it unchanged.
    QCOMPARE(m_recorder->settings()->averageBitRate(), qint64(360000));

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    // Starting may pass between two polls of the state; the signal list proves that it came, and
    // in its place.
    QCOMPARE(m_states, (QList<State>{State::Choosing, State::CountingDown, State::Starting, State::Recording}));
    QVERIFY(!m_recorder->countdownView());
    QVERIFY(toolbar->recordButton()->isEnabled());
    QVERIFY(toolbar->stopButton()->isEnabled());
    PZCaptureScreenSession* session = m_recorder->captureSession();
    QCOMPARE(session->averageBitRate(), qint64(360000));
    QCOMPARE(session->frameSize(), kCentred.size());
    // The agent's limit as init() set it, in bytes.
    QCOMPARE(session->maximumFileSize(), quint64(200ULL * 1024 * 1024));
    // Waits for a first full second on the clock, so there is something recorded before the pause.
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::secondsOf(toolbar->durationTextField()->text()) >= 1, kWait);

    // Escape ends nothing now.
    QVERIFY(RecorderDesk::xdotool({"key", "Escape"}));
    QCOMPARE(m_recorder->state(), State::Recording);
    // Without a compositor only the selection's frame stays of the shades, over the live screen.
    QCOMPARE(RecorderDesk::visibleShades().size(), m_recorder->shadeWindows().first()->paintsBackdrop() ? 1 : 2);

    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Paused, kWait);
    QVERIFY(toolbar->isBlinking());
    // The first wait lets the display settle. The second is longer than a second, so a clock still
    // running would have to show another number.
    QTest::qWait(1500);
    const QString paused = toolbar->durationTextField()->text();
    QTest::qWait(1500);
    QCOMPARE(toolbar->durationTextField()->text(), paused);
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    QVERIFY(!toolbar->isBlinking());
    // The clock goes on from where it paused: stopped at 2, it must reach 3 and not start again
    // from 0.
    QTRY_VERIFY_WITH_TIMEOUT(RecorderDesk::secondsOf(toolbar->durationTextField()->text()) >= RecorderDesk::secondsOf(paused) + 1, kWait);

    // Read while recording, to be compared with the file the save window is handed after the stop.
    const QString movie = m_recorder->recordFileName();
    QVERIFY(movie.startsWith(m_sdk->movieFolder()));
    QVERIFY(movie.endsWith(QStringLiteral(".mov")));
    QVERIFY(RecorderDesk::clickAt(RecorderDesk::globalCentre(toolbar->stopButton())));
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Idle, kWait);
    QTRY_VERIFY(RecorderDesk::visibleShades().isEmpty());
    // The toolbar's controller is given up with the recording, so the local toolbar pointer must
    // not be used from here on.
    QVERIFY(!m_recorder->toolbarWindowController());
    QVERIFY(!m_recorder->captureSession());
    PZUploadFileWindowController* save = m_recorder->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->uploadvideoFile(), movie);
    QVERIFY(!save->saveToLocal());

    const MovieProbe probe = MovieProbe::read(movie);
    QVERIFY(probe.opened);
    QCOMPARE(probe.video.codec, QStringLiteral("h264"));
    QCOMPARE(probe.video.width, 800);
    QCOMPARE(probe.video.height, 450);
    QCOMPARE(probe.audio.codec, QStringLiteral("aac"));
    QCOMPARE(probe.audio.sampleRate, 8000);
    QCOMPARE(probe.audio.channels, 1);
    // Accepts 411 to 469 Hz or so, enough to tell the sine from silence or from sound at a wrong
    // rate.
    QVERIFY2(qAbs(probe.toneHz - 440) < 30, qPrintable(QString::number(probe.toneHz)));
    // The clock showed at least one second before the pause and one more after it; 1.5 leaves half
    // a second of slack.
    QVERIFY2(probe.video.end >= 1.5, qPrintable(QString::number(probe.video.end)));

    // The save window is kept for the next recording.
    save->window()->hide();
    // The save window was hidden just before, so its being visible at the end proves that the
    // second recording showed it again. The controller must be the same one, with a new movie.
    choose();
    pressStartRecord();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    m_recorder->stopRecording();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Idle, kWait);
    QCOMPARE(m_recorder->uploadFileWindowController(), save);
    QVERIFY(save->uploadvideoFile() != movie);
    QTRY_VERIFY(save->window()->isVisible());
}

void tst_RecordScreenController::theSizeLimitStopsItAndTheMovieStillGoesToTheBinders_data()
{
    QTest::addColumn<qint64>("cap");
    // The sound server hands the sine over late: a movie that is full within a
    // second may have only its pictures.
    QTest::addColumn<bool>("withSound");
    QTest::newRow("filled in the first second") << kFirstSecondCap << false;
    QTest::newRow("120 KiB") << qint64(120 * 1024) << true;
    QTest::newRow("400 KiB") << kBusyCap << true;
}

void tst_RecordScreenController::theSizeLimitStopsItAndTheMovieStillGoesToTheBinders()
{
    QFETCH(qint64, cap);
    QFETCH(bool, withSound);
    // Set before the choice begins; init() puts the large limit back for the next row.
    m_agent.setUserCap(cap);
    // A still picture compresses to almost nothing and would take long to fill the limit. The
    // window covers exactly the recorded area and lives until the test returns.
    NoiseWindow noise(kCentred);
    noise.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noise));
    choose();
    pressStartRecord();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    const QString movie = m_recorder->recordFileName();
    // In place before the alert can come up, as the smallest limit is met within a second. It
    // presses the first button and keeps the message for the check below.
    AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
    QTRY_COMPARE_WITH_TIMEOUT(alert.message, QStringLiteral("reach the maximum file size"), 120000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Idle, kWait);
    QVERIFY(RecorderDesk::visibleShades().isEmpty());
    PZUploadFileWindowController* save = m_recorder->uploadFileWindowController();
    QVERIFY(save);
    QTRY_VERIFY(save->window()->isVisible());
    QCOMPARE(save->uploadvideoFile(), movie);
    QVERIFY(!save->saveToLocal());
    // The finished movie, trailer and all, within the limit, and whole.
    QVERIFY2(QFileInfo(movie).size() <= cap, qPrintable(QString::number(QFileInfo(movie).size())));
    const MovieProbe probe = MovieProbe::read(movie);
    QVERIFY(probe.opened && probe.video.present && probe.video.packets > 0);
    if (withSound)
        QVERIFY(probe.audio.present && probe.audio.packets > 0);
    // A second opinion from another reader: a file cut off at the limit could have packets and
    // still not play.
    QVERIFY(MovieProbe::playsInFfprobe(movie));
}

void tst_RecordScreenController::withoutAMicrophoneTheScreenIsGivenBack()
{
    // Unloading by name takes away the sine source, while the sound server itself keeps running.
    QVERIFY(SineMicrophone::pactl({"unload-module", "module-sine-source"}));
    choose();
    {
        // The braces end the answerer before the second try, which is expected to raise no alert.
        AlertAnswerer alert(PZAlertBlocks::kFirstButtonReturn);
        pressStartRecord();
        QTRY_COMPARE_WITH_TIMEOUT(
            alert.message,
            QStringLiteral("The recording could not be started: no microphone or no screen to record."), 60000);
        QCOMPARE(m_recorder->state(), State::Idle);
        QVERIFY(RecorderDesk::visibleShades().isEmpty());
        QVERIFY(!m_recorder->toolbarWindowController());
        // The recorder is new in this test, so a save window here could only come from the failed
        // start. No movie file may be left behind either.
        QVERIFY(!m_recorder->uploadFileWindowController());
        QVERIFY(!QFile::exists(m_recorder->recordFileName()));
    }
    // Once a microphone is there again the next try records.
    QVERIFY(SineMicrophone::plugIn());
    choose();
    pressStartRecord();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    m_recorder->stopRecording();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Idle, kWait);
    QVERIFY(m_recorder->uploadFileWindowController());
}

void tst_RecordScreenController::aRecorderLetGoWhileTheSizeLimitAlertWaitsOpensNothing()
{
    m_agent.setUserCap(kBusyCap);
    NoiseWindow noise(kCentred);
    noise.show();
    QVERIFY(QTest::qWaitForWindowExposed(&noise));
    choose();
    pressStartRecord();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->state(), State::Recording, kWait);
    // Becomes null when the recorder is destroyed, which the test can then wait for after giving
    // up ownership.
    QPointer<PZRecordScreenController> recorder = m_recorder.get();
    // While the alert waits for the user, the owner lets go of the recorder.
    bool alertSeen = false;
    QTimer watch;
    // A timer, because it still fires while the modal alert runs its events and the test's own
    // lines may be held up. It acts on the first alert only.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* alert = qobject_cast<PZAlertBlocks*>(QApplication::activeModalWidget());
        if (!alert || alertSeen)
            return;
        alertSeen = true;
        // release() empties m_recorder, so cleanup() does not delete the object again.
        // deleteLater() waits for the event loop, as the recorder's own code may still be on the
        // stack below the alert.
        m_recorder.release()->deleteLater();
        // The 200 ms let the deletion happen before the button is pressed, so the answer comes
        // back to a recorder that is gone. With the alert as context, the click is dropped if the
        // alert goes first.
        QTimer::singleShot(200, alert, [alert] { alert->buttonWithCode(PZAlertBlocks::kFirstButtonReturn)->click(); });
    });
    watch.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(alertSeen, 120000);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.isNull(), kWait);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // No recorder is left to ask for its save window, so all top-level windows are searched by
    // class name; a hidden one is allowed.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY(!window->isVisible() || !window->inherits("PZUploadFileWindow"));
}

int main(int argc, char** argv)
{
    // Passes a factory, not an object: the test's members already reach for the user defaults when
    // constructed, so run() decides when that happens.
    return RecorderDeskMain::run(argc, argv, [] { return std::make_unique<tst_RecordScreenController>(); });
}

#include "tst_RecordScreenController.moc"
