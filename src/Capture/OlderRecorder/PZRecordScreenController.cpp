/*
 * Runs one screen recording at a time as a state machine: Idle, Choosing, CountingDown, Starting,
 * Recording or Paused, Finishing, and back to Idle. Shades and a toolbar collect the area, a
 * capture session is made for it, the countdown's end starts that session, and the session's own
 * reports move the state on from there. Reports are carried through m_run to the main thread and
 * check the state there, so one that comes too late changes nothing. A finished or failed
 * recording frees the session and the windows before any alert or movie window appears.
 */
#include "Capture/OlderRecorder/PZRecordScreenController.h"

#include "Agent/PZAgentInformation.h"
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipGeometry.h"
#include "Capture/Clip/PZClipScreenController.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZDurationLabel.h"
#include "Capture/Record/PZRecordScreenRules.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Record/PZRecordingChrome.h"
#include "Capture/Record/PZRecordingHandOff.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/EventMonitor.h"
#include "Platform/LocalizedString.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkFunctions.h"

#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

PZRecordScreenController::PZRecordScreenController(RiZevadoRED* sdk, PZAgentInformation* agentInformation,
                                                   QObject* parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_agentInformation(agentInformation)
    , m_run(new PZRecordingRun(this))
    , m_handOff(this)
    , m_timerDuration(new QTimer(this))
    , m_startTimeout(new QTimer(this))
{
    // The duration timer repeats, while the start timeout fires once for each start. Both are
    // children of this object and go with it.
    m_timerDuration->setInterval(kDurationIntervalMs);
    connect(m_timerDuration, &QTimer::timeout, this, &PZRecordScreenController::timerDurationTimeOut);
    m_startTimeout->setSingleShot(true);
    m_startTimeout->setInterval(kStartTimeoutMs);
    connect(m_startTimeout, &QTimer::timeout, this, [this] {
        PZ_LOG_ERROR("the recording did not start in time");
        failToStart();
    });
}

PZRecordScreenController::~PZRecordScreenController()
{
    // The countdown view may outlive this object for a moment, so it is cut off first and cannot
    // report its end to a destroyed controller.
    if (m_countdown)
        m_countdown->setDelegate(nullptr);
    destoryCaptureSession();
    takeDownWindows();
    // Whatever the list still holds after the normal teardown is deleted at once, since nobody
    // will own it afterwards.
    qDeleteAll(m_shadeWindows);
    m_shadeWindows.clear();
}

void PZRecordScreenController::setState(State state)
{
    // Setting the same state again emits nothing, so stateChanged stands for a real change. The
    // new state is stored before the signal, so a slot that asks state() gets the new value.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void PZRecordScreenController::recordScreen()
{
    PZ_LOG_ENTRY();
    if (m_state != State::Idle) {
        // One at a time: the choice or recording under way comes forward.
        bringToFront();
        return;
    }
    // Without a main screen nothing has been built yet, and the state stays Idle so that a later
    // call can try again.
    QScreen* main = PZClipScreenController::mainScreen();
    if (!main)
        return;
    m_display = main;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* each : screens) {
        auto* shade = new PZClipShadeWindow(each);
        FNResizeableCropOverlayView* overlay = shade->cropOverlayView();
        connect(overlay, &FNResizeableCropOverlayView::cancelSelected, this,
                &PZRecordScreenController::resizeableCropOverlayViewCancleSelected);
        // Each screen gets a shade whose overlay can cancel, but only the main screen's overlay
        // gets the selection and the toolbar. The selection is worked out from the screen's size
        // alone, not from its position on the desktop.
        if (each == main) {
            m_cropOverlayView = overlay;
            m_mainShadeWindow = shade;
            auto* toolbar = new PZRecordToolbarViewController();
            toolbar->setDelegate(this);
            m_toolbarViewController = toolbar;
            overlay->showCropOverlayWithFrame(PZClipGeometry::initialSelection(each->geometry().size()), toolbar);
        }
        shade->makeKeyAndOrderFront();
        m_shadeWindows.append(shade);
    }
    // Each shade took the front as it was made, so the main one is brought forward again after the
    // loop and its overlay gets the keyboard focus.
    if (m_mainShadeWindow)
        m_mainShadeWindow->makeKeyAndOrderFront();
    if (m_cropOverlayView)
        m_cropOverlayView->setFocus(Qt::ActiveWindowFocusReason);
    m_eventMonitor = EventMonitor::addLocalMonitor(
        {QEvent::KeyPress}, [this](QObject*, QEvent* event) { return handleKey(event); }, this);
    setState(State::Choosing);
}

void PZRecordScreenController::bringToFront()
{
    // The shades are raised first and the toolbar last, so the toolbar is not left under them.
    // Only while choosing is the main shade also made key.
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows))
        shade->raise();
    if (m_state == State::Choosing && m_mainShadeWindow)
        m_mainShadeWindow->makeKeyAndOrderFront();
    if (m_toolbarWindowController && m_toolbarWindowController->isWindowLoaded())
        m_toolbarWindowController->window()->raise();
}

bool PZRecordScreenController::handleKey(QEvent* event)
{
    // The cast holds because the monitor is registered for KeyPress alone. It is installed in
    // recordScreen and removed when the start button is accepted, so Escape cancels a choice but
    // not a countdown or a recording.
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        removeShadeWindows();
        removeEventMonitor();
        m_cropOverlayView = nullptr;
        m_toolbarViewController = nullptr;
        setState(State::Idle);
    }
    // The key goes on as it came.
    return false;
}

void PZRecordScreenController::resizeableCropOverlayViewCancleSelected(FNResizeableCropOverlayView*)
{
    PZ_LOG_ENTRY();
    // The overlays stay connected after the choice, so a right click during the countdown or the
    // recording arrives here too and must not take the shades away.
    if (m_state != State::Choosing)
        return;
    removeShadeWindows();
    // A monitor left behind would end the next choice, or the next recording's shades.
    removeEventMonitor();
    m_cropOverlayView = nullptr;
    m_toolbarViewController = nullptr;
    setState(State::Idle);
}

void PZRecordScreenController::recordToolbarViewControllerStartNote(PZRecordToolbarViewController* controller)
{
    PZ_LOG_ENTRY();
    // A start counts only while choosing, only from the current toolbar and only with a selection
    // to record. A second click finds m_toolbarViewController already cleared and ends here.
    if (m_state != State::Choosing || controller != m_toolbarViewController || !m_cropOverlayView
        || !m_cropOverlayView->contentView() || !m_mainShadeWindow)
        return;
    removeEventMonitor();
    PZRecordingChrome::freezeSelection(m_shadeWindows, controller, m_cropOverlayView);
    m_dimming = PZRecordingChrome::dim(m_cropOverlayView, kRecordingOverlayAlpha, kDimmingMs, this);
    m_cropOverlayView->cropBorderView()->setBorderColor(QColor::fromRgbF(0.79f, 0.2f, 0.08f, 1.0f));

    // The new toolbar is placed by the old start button, so it has to be made before the old
    // controller is hidden and deleted below. Its buttons start disabled because there is no
    // recording yet to pause or stop.
    m_toolbarWindowController = PZRecordingChrome::showToolbarInPlaceOf(controller->startNoteButton(), this);
    m_toolbarWindowController->recordButton()->setEnabled(false);
    m_toolbarWindowController->stopButton()->setEnabled(false);

    const QWidget* content = m_cropOverlayView->contentView();
    // The area is kept in global coordinates: a 640 by 360 content view whose corner lies at (100,
    // 50) on the desktop gives a rectangle at (100, 50) of 640 by 360. The session is created
    // after the toolbar window, so that window's number can join the excluded ones.
    m_cropRect = QRect(content->mapToGlobal(QPoint(0, 0)), content->size());
    createCaptureSessionWithCropRect(m_cropRect);
    showCircleDownCounter();

    m_toolbarViewController->hide();
    // Deletion is deferred because this call comes from that same controller, whose code may still
    // be running.
    m_toolbarViewController->deleteLater();
    m_toolbarViewController = nullptr;
}

bool PZRecordScreenController::createCaptureSessionWithCropRect(const QRect& rect)
{
    PZ_LOG(">");
    PZCaptureScreenSession* session = m_run->start(this);
    QList<quint32> ours;
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows))
        ours << shade->windowNumber();
    if (m_toolbarWindowController)
        ours << quint32(m_toolbarWindowController->window()->winId());
    // Our shades and the toolbar stay out of the picture.
    session->setExceptWinodwArray(ours);
    // The settings live exactly as long as the run: made here with the area, the frame rate and
    // the user's size cap, or 0 without agent information, and dropped in destoryCaptureSession.
    m_settings.emplace(QRectF(rect), m_frameRate, m_agentInformation ? m_agentInformation->getUserCap() : 0);
    return true;
}

float PZRecordScreenController::maximumScreenInputFramerate() const
{
    return m_settings ? m_settings->maximumScreenInputFramerate() : 0;
}

void PZRecordScreenController::setMaximumScreenInputFramerate(float rate)
{
    // The rate is stored as the shortest time a frame may last. The settings reach the session in
    // startRecording, so a rate has to be set between the start click and the end of the countdown
    // to take part in that.
    if (m_settings)
        m_settings->setScreenInputMinFrameDuration(PZRecordScreenSettings::frameDurationForRate(rate));
}

void PZRecordScreenController::showCircleDownCounter()
{
    m_countdown = PZRecordingChrome::showCountdown(m_cropOverlayView, kCountdownSeconds, this);
    if (m_countdown)
        setState(State::CountingDown);
}

void PZRecordScreenController::counterDownFinished(CircleCounterView* view)
{
    PZ_LOG_ENTRY();
    // The view is dismissed before the checks, so a countdown that no longer counts still leaves
    // the screen. Only the current one, in CountingDown, goes on to start the recording.
    PZRecordingChrome::dismissCountdown(view);
    if (m_state != State::CountingDown || view != m_countdown)
        return;
    m_countdown = nullptr;
    PZRecordingChrome::uncoverSelection(m_shadeWindows, m_mainShadeWindow, m_cropOverlayView);
    m_timerDuration->start();
    startRecording();
}

void PZRecordScreenController::startRecording()
{
    PZ_LOG(">start");
    // Starting has to be set before the session is started, because the start report is accepted
    // in that state only.
    setState(State::Starting);
    const QString folder = m_sdk ? m_sdk->getResourceTempFolder() : QString();
    m_recordFileName = PZRecordScreenRules::claimMovieName(folder, createGUID());
    PZCaptureScreenSession* session = m_run->session();
    if (m_recordFileName.isEmpty() || !session || !m_settings) {
        PZ_LOG_ERROR("no file name could be claimed in %@", folder);
        failToStart();
        return;
    }
    PZ_LOG(">record file path= %@", m_recordFileName);
    // The settings go in before the path and the start. The timeout is armed before the session
    // starts, so a session that never reports is given up after 10000 ms.
    m_settings->apply(*session);
    m_startTimeout->start();
    session->recordToPath(m_recordFileName, QRectF(m_cropRect), m_display);
    session->startRecording();
    PZ_LOG(">end");
}

void PZRecordScreenController::timerDurationTimeOut()
{
    m_run->showDuration(m_toolbarWindowController.get());
}

void PZRecordScreenController::recordToolbarWindowControllerRecord(PZRecordToolbarWindowController*)
{
    PZ_LOG_ENTRY();
    // The state is not touched here; it turns to Paused or back to Recording when the session
    // reports that it has done so.
    m_run->togglePause();
}

void PZRecordScreenController::recordToolbarWindowControllerStop(PZRecordToolbarWindowController*)
{
    PZ_LOG_ENTRY();
    stopRecording();
}

void PZRecordScreenController::stopRecording()
{
    // A stop during Starting is ignored, and so is a second stop, which finds Finishing. The
    // windows stay up until the finish report arrives.
    if (m_state != State::Recording && m_state != State::Paused)
        return;
    setState(State::Finishing);
    m_run->session()->stopRecording();
}

// Being ready changes nothing; the state waits for the report that recording has really started.
void PZRecordScreenController::captureScreenSessionDidReadyToRecordingToPath(PZCaptureScreenSession*, const QString&)
{
}

void PZRecordScreenController::captureScreenSessionDidStartRecordingToPath(PZCaptureScreenSession* session,
                                                                           const QString&)
{
    m_run->onMain(session, [this] {
        // The state is checked inside the queued work, not before it, because it belongs to the
        // main thread and may have changed by the time this runs. After a timeout it is Idle, and
        // a late start is dropped.
        if (m_state != State::Starting)
            return;
        m_startTimeout->stop();
        if (m_toolbarWindowController)
            m_toolbarWindowController->changeToStatus(1);
        setState(State::Recording);
    });
}

void PZRecordScreenController::captureScreenSessionDidPauseRecordingToPath(PZCaptureScreenSession* session,
                                                                           const QString&)
{
    m_run->onMain(session, [this] {
        // A pause report that arrives after a stop finds Finishing and must not bring Paused back.
        // The resume report is guarded in the same way.
        if (m_state != State::Recording)
            return;
        if (m_toolbarWindowController)
            m_toolbarWindowController->changeToStatus(2);
        setState(State::Paused);
    });
}

void PZRecordScreenController::captureScreenSessionDidResumeRecordingToPath(PZCaptureScreenSession* session,
                                                                            const QString&)
{
    m_run->onMain(session, [this] {
        if (m_state != State::Paused)
            return;
        if (m_toolbarWindowController)
            m_toolbarWindowController->changeToStatus(1);
        setState(State::Recording);
    });
}

void PZRecordScreenController::captureScreenSessionDidFinishRecordingToPath(PZCaptureScreenSession* session,
                                                                            const QString& path, unsigned error)
{
    // The path is captured by value, since the caller's reference may be gone when the work runs.
    m_run->onMain(session, [this, path, error] { finishRecording(path, error); });
}

void PZRecordScreenController::captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession* session,
                                                                        const PZCaptureError& error)
{
    // A runtime error is only logged; the recording ends through its finish report.
    m_run->onMain(session, [error] { PZ_LOG_ERROR("*** ERROR ****** >error = %@< *************", error.message); });
}

void PZRecordScreenController::captureScreenSessionStartWriteError(PZCaptureScreenSession* session,
                                                                   const PZCaptureError& error)
{
    m_run->onMain(session, [this, error] {
        PZ_LOG_ERROR("*** ERROR ****** >error = %@< *************", error.message);
        // The session is stopped directly, because stopRecording() would refuse while still
        // Starting. It is looked up again here, as it may have been released meanwhile. The
        // cleanup follows with the finish report.
        if (PZCaptureScreenSession* running = m_run->session())
            running->stopRecording();
    });
}

void PZRecordScreenController::finishRecording(const QString& path, unsigned error)
{
    // Both values are taken before the teardown, as the state is Idle afterwards. A finish that
    // comes while still Starting counts as never started.
    const bool started = m_state == State::Recording || m_state == State::Paused || m_state == State::Finishing;
    const QString movie = path.isEmpty() ? m_recordFileName : path;
    m_startTimeout->stop();
    destoryCaptureSession();
    takeDownWindows();
    setState(State::Idle);

    // The alerts run their own loop, in which the owner may let go of us.
    QPointer<PZRecordScreenController> self(this);
    if (!PZRecordingHandOff::isKept(started, path, error)) {
        PZ_LOG_ERROR("the recording failed (error %d); no movie is offered", int(error));
        QFile::remove(movie);
        PZRecordingHandOff::showRecordingFailed();
        return;
    }
    if (error == PZCaptureScreenSession::SizeLimit) {
        // The size limit is no failure here: the user is told first, then offered the movie.
        // m_handOff is a member, so it may be used only if this object survived the alert.
        PZRecordingHandOff::showSizeLimitReached();
        if (!self)
            return;
    }
    m_handOff.showMovie(movie, false);
}

void PZRecordScreenController::failToStart()
{
    m_startTimeout->stop();
    destoryCaptureSession();
    takeDownWindows();
    // The name is empty when none could be claimed, and then there is no file to remove.
    if (!m_recordFileName.isEmpty())
        QFile::remove(m_recordFileName);
    setState(State::Idle);
    // After the shades are gone, so the screen is usable under the alert.
    PZRecordingHandOff::showError(PZRecordingHandOff::cannotStartMessage());
}

void PZRecordScreenController::destoryCaptureSession()
{
    // Without settings the frame rate getter answers 0 again. The area and the file name are kept,
    // as finishRecording and failToStart may still need the name.
    m_settings.reset();
    m_run->release();
}

void PZRecordScreenController::takeDownWindows()
{
    // This is the full teardown, used on finish, failure and destruction. Cancelling a choice
    // removes only the shades and the monitor, as nothing else is running then.
    m_timerDuration->stop();
    removeEventMonitor();
    removeShadeWindows();
    m_cropOverlayView = nullptr;
    PZRecordingChrome::takeDown(m_dimming, m_countdown, m_toolbarViewController, m_toolbarWindowController);
}

void PZRecordScreenController::removeEventMonitor()
{
    EventMonitor::removeMonitor(m_eventMonitor);
}

void PZRecordScreenController::removeShadeWindows()
{
    PZClipShadeWindow::removeShades(m_shadeWindows);
    m_mainShadeWindow = nullptr;
}
