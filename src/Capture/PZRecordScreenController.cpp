/*
 * Runs one screen recording from choosing an area to offering the movie. recordScreen covers the
 * screens with shades, the toolbar's start button builds a capture session and a countdown, and
 * the end of the countdown starts the capture. m_state ties the steps together: handlers check it
 * to tell whether a click or report still applies. Session reports are queued to this object's
 * thread by onMain. Finishing and failing both let the session go, take the windows down and
 * return to Idle before an alert appears.
 */
#include "Capture/PZRecordScreenController.h"

#include "Agent/PZAgentInformation.h"
#include "Capture/FNCropBorderView.h"
#include "Capture/FNResizeableCropOverlayView.h"
#include "Capture/PZClipGeometry.h"
#include "Capture/PZClipScreenController.h"
#include "Capture/PZClipShadeWindow.h"
#include "Capture/PZRecordScreenRules.h"
#include "Capture/PZRecordToolbarViewController.h"
#include "Capture/PZRecordToolbarWindowController.h"
#include "Capture/PZRecordingSessionFactory.h"
#include "Capture/PZWindowSystem.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/CircleDownCounter.h"
#include "Helpers/Views/PZAlertBlocks.h"
#include "Helpers/Views/PZButton.h"
#include "Platform/EventMonitor.h"
#include "Platform/LocalizedString.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkFunctions.h"
#include "Transfer/PZUploadFileWindowController.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace {

QString cannotStart()
{
    return localizedString(QStringLiteral("The recording could not be started: no microphone or no screen to record."));
}

}  // namespace

PZRecordScreenController::PZRecordScreenController(RiZevadoRED* sdk, PZAgentInformation* agentInformation,
                                                   QObject* parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_agentInformation(agentInformation)
    , m_timerDuration(new QTimer(this))
    , m_startTimeout(new QTimer(this))
{
    m_timerDuration->setInterval(kDurationIntervalMs);
    connect(m_timerDuration, &QTimer::timeout, this, &PZRecordScreenController::timerDurationTimeOut);
    // Single shot: started together with the capture and stopped by the session's start report. If
    // it runs out first, the attempt is given up.
    m_startTimeout->setSingleShot(true);
    m_startTimeout->setInterval(kStartTimeoutMs);
    connect(m_startTimeout, &QTimer::timeout, this, [this] {
        PZ_LOG_ERROR("the recording did not start in time");
        failToStart();
    });
}

PZRecordScreenController::~PZRecordScreenController()
{
    // The countdown is detached first, so it cannot call into a controller that is being
    // destroyed. takeDownWindows then empties m_shadeWindows, so the qDeleteAll after it cannot
    // delete a shade a second time.
    if (m_countdown)
        m_countdown->setDelegate(nullptr);
    destoryCaptureSession();
    takeDownWindows();
    qDeleteAll(m_shadeWindows);
    m_shadeWindows.clear();
}

// Emits stateChanged only for a real change and after m_state is set, so a listener reads the new
// state. Setting Idle twice in a row emits once.
void PZRecordScreenController::setState(State state)
{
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
    QScreen* main = PZClipScreenController::mainScreen();
    if (!main)
        return;
    m_display = main;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* each : screens) {
        auto* shade = new PZClipShadeWindow(each);
        FNResizeableCropOverlayView* overlay = shade->cropOverlayView();
        // Connected for the overlay on each screen, so a cancel on a secondary screen ends the
        // whole choice as well.
        connect(overlay, &FNResizeableCropOverlayView::cancelSelected, this,
                &PZRecordScreenController::resizeableCropOverlayViewCancleSelected);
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
    // The loop activates each shade in turn, so the main one has to be activated once more after
    // it to end up with the keyboard.
    if (m_mainShadeWindow)
        m_mainShadeWindow->makeKeyAndOrderFront();
    if (m_cropOverlayView)
        m_cropOverlayView->setFocus(Qt::ActiveWindowFocusReason);
    // The monitor belongs to the choice only. Escape, the overlay's cancel, the start button and
    // takeDownWindows each remove it.
    m_eventMonitor = EventMonitor::addLocalMonitor(
        {QEvent::KeyPress}, [this](QObject*, QEvent* event) { return handleKey(event); }, this);
    setState(State::Choosing);
}

// Only while choosing does the main shade become the key window. During a recording the windows
// are merely raised, which leaves the focus with the application being recorded. The toolbar is
// raised last so that it ends up above the shades.
void PZRecordScreenController::bringToFront()
{
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows))
        shade->raise();
    if (m_state == State::Choosing && m_mainShadeWindow)
        m_mainShadeWindow->makeKeyAndOrderFront();
    if (m_toolbarWindowController && m_toolbarWindowController->isWindowLoaded())
        m_toolbarWindowController->window()->raise();
}

// Escape ends the choice with the same steps as the overlay's cancel. removeShadeWindows defers
// the deletes, so the widget that is still receiving this key outlives the call.
bool PZRecordScreenController::handleKey(QEvent* event)
{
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
    // A cancel that arrives after the start button was pressed is ignored; otherwise it would
    // remove the shades of a recording under way.
    if (m_state != State::Choosing)
        return;
    removeShadeWindows();
    // A monitor left behind would end the next choice, or the next recording's shades.
    removeEventMonitor();
    m_cropOverlayView = nullptr;
    m_toolbarViewController = nullptr;
    setState(State::Idle);
}

// Turns the choice into a prepared recording. The order matters: the start button's place is read
// before the button is hidden, and the toolbar window exists before the session is made, because
// its window id goes into the session's list of excluded windows. The capture itself waits for
// counterDownFinished.
void PZRecordScreenController::recordToolbarViewControllerStartNote(PZRecordToolbarViewController* controller)
{
    PZ_LOG_ENTRY();
    if (m_state != State::Choosing || controller != m_toolbarViewController || !m_cropOverlayView
        || !m_cropOverlayView->contentView() || !m_mainShadeWindow)
        return;
    removeEventMonitor();
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows))
        shade->setIgnoresMouseEvents(true);
    if (QWidget* focus = controller->window()->focusWidget())
        focus->clearFocus();

    PZButton* start = controller->startNoteButton();
    const QRect startRect(start->mapToGlobal(QPoint(0, 0)), start->size());
    start->hide();

    m_cropOverlayView->cropBorderView()->setHideHandleRect(true);
    auto* dimming = new QVariantAnimation(this);
    dimming->setDuration(kDimmingMs);
    dimming->setStartValue(m_cropOverlayView->overlayAlpha());
    dimming->setEndValue(kRecordingOverlayAlpha);
    // The animation belongs to this controller and not to the overlay, so it can still tick after
    // the overlay is deleted. The QPointer turns such a tick into nothing.
    QPointer<FNResizeableCropOverlayView> overlay = m_cropOverlayView;
    connect(dimming, &QVariantAnimation::valueChanged, this, [overlay](const QVariant& value) {
        if (overlay)
            overlay->setOverlayAlpha(value.toReal());
    });
    m_dimming = dimming;
    dimming->start(QAbstractAnimation::DeleteWhenStopped);
    m_cropOverlayView->cropBorderView()->setBorderColor(QColor::fromRgbF(0.79f, 0.2f, 0.08f, 1.0f));

    m_toolbarWindowController = std::make_unique<PZRecordToolbarWindowController>();
    m_toolbarWindowController->setDelegate(this);
    // QRect::bottom() is top + height - 1, hence the + 1 below. A start button at y 500 with
    // height 40 has bottom 539; a bar 60 high then moves to y 480 and ends at the same lower edge,
    // 540.
    QWidget* bar = m_toolbarWindowController->window();
    // Where the start button was: the bars share their bottom left corner.
    bar->move(startRect.left(), startRect.bottom() + 1 - bar->height());
    bar->show();
    bar->raise();
    // Nothing can be paused or stopped before the capture runs, so both buttons begin disabled.
    m_toolbarWindowController->recordButton()->setEnabled(false);
    m_toolbarWindowController->stopButton()->setEnabled(false);

    const QWidget* content = m_cropOverlayView->contentView();
    // Mapped to global coordinates, because the session records a part of the desktop while the
    // view's own position is relative to its parent.
    m_cropRect = QRect(content->mapToGlobal(QPoint(0, 0)), content->size());
    createCaptureSessionWithCropRect(m_cropRect);
    showCircleDownCounter();

    // Hidden at once but deleted later: this method runs inside a callback from that very toolbar,
    // which must survive until the call returns.
    m_toolbarViewController->hide();
    m_toolbarViewController->deleteLater();
    m_toolbarViewController = nullptr;
}

// Creates the session and its settings without starting either. The settings are made anew for
// each session and reach it only in startRecording, so a frame rate set during the countdown still
// counts. Without agent information the size cap is passed as 0.
bool PZRecordScreenController::createCaptureSessionWithCropRect(const QRect& rect)
{
    PZ_LOG(">");
    m_captureSession = PZRecordingSessionFactory::createSession();
    m_captureSession->setDelegate(this);
    QList<quint32> ours;
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows))
        ours << shade->windowNumber();
    if (m_toolbarWindowController)
        ours << quint32(m_toolbarWindowController->window()->winId());
    // Our shades and the toolbar stay out of the picture.
    m_captureSession->setExceptWinodwArray(ours);
    m_settings.emplace(QRectF(rect), m_frameRate, m_agentInformation ? m_agentInformation->getUserCap() : 0);
    return true;
}

// Returns 0 while there are no settings, which is the case before a session is created and after
// destoryCaptureSession.
float PZRecordScreenController::maximumScreenInputFramerate() const
{
    return m_settings ? m_settings->maximumScreenInputFramerate() : 0;
}

// The rate is stored as a frame duration. Without settings the call has no effect, so it has to
// come after the session is created, and before startRecording applies the settings.
void PZRecordScreenController::setMaximumScreenInputFramerate(float rate)
{
    if (m_settings)
        m_settings->setScreenInputMinFrameDuration(PZRecordScreenSettings::frameDurationForRate(rate));
}

// Centres the run on a countdown inside the selection, with a side computed from the selection's
// size. m_countdown is stored before the state changes, because counterDownFinished accepts only
// the counter it finds there.
void PZRecordScreenController::showCircleDownCounter()
{
    QWidget* content = m_cropOverlayView ? m_cropOverlayView->contentView() : nullptr;
    if (!content)
        return;
    const int side = PZRecordScreenRules::countdownSide(content->size());
    CircleCounterView* counter
        = CircleDownCounter::showCircleDownWithSeconds(kCountdownSeconds, content, QSizeF(side, side), 0);
    if (!counter)
        return;
    counter->setDelegate(this);
    counter->setNumberColor(Qt::white);
    QFont font(QStringLiteral("Courier"));
    font.setBold(true);
    font.setPixelSize(60);
    counter->setNumberFont(font);
    counter->setCircleColor(Qt::white);
    counter->setCircleBorderWidth(10);
    m_countdown = counter;
    setState(State::CountingDown);
}

void PZRecordScreenController::counterDownFinished(CircleCounterView* view)
{
    PZ_LOG_ENTRY();
    // The counter is put away before the checks below, so one whose run has already ended does not
    // stay on the screen. It is deleted later because it is the caller.
    if (view) {
        view->setDelegate(nullptr);
        view->hide();
        view->deleteLater();
    }
    // Only the countdown of the current run may start a capture. A report from an older counter,
    // or one that comes after the run was ended, stops here.
    if (m_state != State::CountingDown || view != m_countdown)
        return;
    m_countdown = nullptr;
    // From here on the area's shade covers none of the recorded pixels.
    if (m_mainShadeWindow && m_cropOverlayView && m_cropOverlayView->contentView())
        m_mainShadeWindow->setUncoveredRect(m_cropOverlayView->contentView()->geometry());
    // Comes between uncovering the area and starting the capture, so that the window change goes
    // out ahead of the first picture.
    PZWindowSystem::sync();
    m_timerDuration->start();
    startRecording();
}

void PZRecordScreenController::startRecording()
{
    PZ_LOG(">start");
    // Set before the session is told to start, because a start report is accepted only in this
    // state.
    setState(State::Starting);
    const QString folder = m_sdk ? m_sdk->getResourceTempFolder() : QString();
    m_recordFileName = PZRecordScreenRules::claimMovieName(folder, createGUID());
    // The claimed name, the session and its settings are all needed below. If one is absent,
    // failToStart puts away whatever does exist, including a file already claimed.
    if (m_recordFileName.isEmpty() || !m_captureSession || !m_settings) {
        PZ_LOG_ERROR("no file name could be claimed in %@", folder);
        failToStart();
        return;
    }
    PZ_LOG(">record file path= %@", m_recordFileName);
    // Settings go in before the path and the start. The timeout is armed ahead of both calls, so a
    // session that never reports back is still given up.
    m_settings->apply(*m_captureSession);
    m_startTimeout->start();
    m_captureSession->recordToPath(m_recordFileName, QRectF(m_cropRect), m_display);
    m_captureSession->startRecording();
    PZ_LOG(">end");
}

void PZRecordScreenController::timerDurationTimeOut()
{
    if (!m_captureSession || !m_toolbarWindowController)
        return;
    // The conversion drops the fraction, so 75.9 recorded seconds are shown as 75. A negative
    // result leaves the text as it was.
    const qint64 seconds = qint64(m_captureSession->countRecordedDuration());
    if (seconds < 0)
        return;
    m_toolbarWindowController->durationTextField()->setText(PZRecordScreenRules::durationText(seconds));
}

// The session's own status decides between pause and resume. m_state and the toolbar are not
// touched here; they follow when the session reports the change. With another status the press
// does nothing.
void PZRecordScreenController::recordToolbarWindowControllerRecord(PZRecordToolbarWindowController*)
{
    PZ_LOG_ENTRY();
    if (!m_captureSession)
        return;
    if (m_captureSession->status() == PZCaptureScreenSession::Paused)
        m_captureSession->resumeRecording();
    else if (m_captureSession->status() == PZCaptureScreenSession::Recording)
        m_captureSession->pauseRecording();
}

void PZRecordScreenController::recordToolbarWindowControllerStop(PZRecordToolbarWindowController*)
{
    PZ_LOG_ENTRY();
    stopRecording();
}

// Only asks the session to stop. The toolbar and shades stay until its finish report reaches
// finishRecording. Finishing is set first, so a second press returns at the check.
void PZRecordScreenController::stopRecording()
{
    if (m_state != State::Recording && m_state != State::Paused)
        return;
    setState(State::Finishing);
    m_captureSession->stopRecording();
}

// Runs work in a later turn of this object's event loop, even if the session reports from the same
// thread. Work may therefore let the session go without the session being on the call stack. The
// comparison happens when work runs, not when it is queued: a report queued just before
// destoryCaptureSession is dropped.
void PZRecordScreenController::onMain(PZCaptureScreenSession* session, std::function<void()> work)
{
    // Reports of a session that is no longer ours are dropped.
    QPointer<PZCaptureScreenSession> from(session);
    QMetaObject::invokeMethod(
        this,
        [this, from, work = std::move(work)] {
            // The test of from alone matters too: a deleted session gives a null pointer, which
            // would otherwise compare equal to an empty m_captureSession.
            if (from && from == m_captureSession.get())
                work();
        },
        Qt::QueuedConnection);
}

// Nothing waits for this report, because startRecording calls the session's startRecording
// directly after recordToPath.
void PZRecordScreenController::captureScreenSessionDidReadyToRecordingToPath(PZCaptureScreenSession*, const QString&)
{
}

void PZRecordScreenController::captureScreenSessionDidStartRecordingToPath(PZCaptureScreenSession* session,
                                                                           const QString&)
{
    onMain(session, [this] {
        if (m_state != State::Starting)
            return;
        // Has to stop here: if it ran out during a recording, failToStart would end it and remove
        // the movie.
        m_startTimeout->stop();
        if (m_toolbarWindowController)
            m_toolbarWindowController->changeToStatus(1);
        setState(State::Recording);
    });
}

void PZRecordScreenController::captureScreenSessionDidPauseRecordingToPath(PZCaptureScreenSession* session,
                                                                           const QString&)
{
    onMain(session, [this] {
        if (m_state != State::Recording)
            return;
        // Toolbar status 2 goes with Paused. Status 1, set on start and on resume, goes with
        // Recording.
        if (m_toolbarWindowController)
            m_toolbarWindowController->changeToStatus(2);
        setState(State::Paused);
    });
}

void PZRecordScreenController::captureScreenSessionDidResumeRecordingToPath(PZCaptureScreenSession* session,
                                                                            const QString&)
{
    onMain(session, [this] {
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
    onMain(session, [this, path, error] { finishRecording(path, error); });
}

// Only logs. The state is left alone, and the end of the recording is handled when the session
// reports that it finished.
void PZRecordScreenController::captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession* session,
                                                                        const PZCaptureError& error)
{
    onMain(session, [error] { PZ_LOG_ERROR("*** ERROR ****** >error = %@< *************", error.message); });
}

// Asks the session to stop and leaves windows, file and state to finishRecording. A start timeout
// that is still running is left to run, so the attempt can also end that way.
void PZRecordScreenController::captureScreenSessionStartWriteError(PZCaptureScreenSession* session,
                                                                   const PZCaptureError& error)
{
    onMain(session, [this, error] {
        PZ_LOG_ERROR("*** ERROR ****** >error = %@< *************", error.message);
        if (m_captureSession)
            m_captureSession->stopRecording();
    });
}

void PZRecordScreenController::finishRecording(const QString& path, unsigned error)
{
    // Read before the state is set to Idle below, after which it would be false for each
    // recording.
    const bool started = m_state == State::Recording || m_state == State::Paused || m_state == State::Finishing;
    // Without a reported path the claimed name is used, so that a leftover file can be removed.
    // Such a file is not offered, since a kept movie needs a reported path.
    const QString movie = path.isEmpty() ? m_recordFileName : path;
    m_startTimeout->stop();
    destoryCaptureSession();
    takeDownWindows();
    setState(State::Idle);

    // A movie is offered only if recording had begun, a path was reported, the file holds data and
    // the session ended normally or at the size limit. QFileInfo gives size 0 for a missing file,
    // so that fails too. A 5 MB file ended by SizeLimit in Recording is kept; the same file in
    // Starting is removed.
    const bool good = started && !path.isEmpty() && QFileInfo(movie).size() > 0
        && (error == PZCaptureScreenSession::NoError || error == PZCaptureScreenSession::SizeLimit);
    // The alerts run their own loop, in which the owner may let go of us.
    QPointer<PZRecordScreenController> self(this);
    if (!good) {
        PZ_LOG_ERROR("the recording failed (error %d); no movie is offered", int(error));
        QFile::remove(movie);
        PZAlertBlocks::showModleMessage(localizedString(QStringLiteral("The recording failed and no movie was kept.")),
                                        localizedString(QStringLiteral("Error")));
        return;
    }
    if (error == PZCaptureScreenSession::SizeLimit) {
        PZAlertBlocks::showModleMessage(localizedString(QStringLiteral("reach the maximum file size")),
                                        localizedString(QStringLiteral("Error")));
        if (!self)
            return;
    }
    // An upload window that still exists takes the new movie instead of a second window opening.
    // The request manager is set in both cases before the window shows.
    if (m_uploadFileWindowController)
        m_uploadFileWindowController->setUploadvideoFile(movie);
    else
        m_uploadFileWindowController = new PZUploadFileWindowController(movie, false, this);
    m_uploadFileWindowController->setUploadRequestManager(m_uploadRequestManager);
    m_uploadFileWindowController->show();
}

// Gives up an attempt at whatever point it got stuck. The session is let go and the state is Idle
// before the alert, because the alert runs its own event loop, in which recordScreen may be called
// again.
void PZRecordScreenController::failToStart()
{
    m_startTimeout->stop();
    destoryCaptureSession();
    takeDownWindows();
    // The name is empty when none could be claimed; otherwise the claimed file is removed so that
    // no unfinished movie stays behind.
    if (!m_recordFileName.isEmpty())
        QFile::remove(m_recordFileName);
    setState(State::Idle);
    // After the shades are gone, so the screen is usable under the alert.
    PZAlertBlocks::showModleMessage(cannotStart(), localizedString(QStringLiteral("Error")));
}

// May be called with no session, in which case it only drops the settings.
void PZRecordScreenController::destoryCaptureSession()
{
    m_settings.reset();
    if (!m_captureSession)
        return;
    // The session lives on until its deferred delete, so it is cut off from this controller first
    // and cannot report in between. release() empties m_captureSession at once, which is what
    // makes onMain drop reports already queued.
    m_captureSession->setDelegate(nullptr);
    // Its destructor stops what still runs and waits for its queues.
    m_captureSession.release()->deleteLater();
}

// Used from a failed start, a finished recording and the destructor alike, so each window is
// tested before it is touched.
void PZRecordScreenController::takeDownWindows()
{
    m_timerDuration->stop();
    // Stopping also deletes the animation, since it was started with DeleteWhenStopped.
    if (m_dimming)
        m_dimming->stop();
    if (m_countdown) {
        m_countdown->setDelegate(nullptr);
        m_countdown = nullptr;
    }
    removeEventMonitor();
    removeShadeWindows();
    m_cropOverlayView = nullptr;
    if (m_toolbarViewController)
        m_toolbarViewController->deleteLater();
    m_toolbarViewController = nullptr;
    // release() leaves the member null at once, so handlers that test it no longer reach a window
    // that only waits for its delete.
    if (m_toolbarWindowController) {
        m_toolbarWindowController->setDelegate(nullptr);
        m_toolbarWindowController->close();
        m_toolbarWindowController.release()->deleteLater();
    }
}

// Runs twice in an ordinary recording, once at the start button and once in takeDownWindows, so
// the second call meets a monitor that is already removed.
void PZRecordScreenController::removeEventMonitor()
{
    EventMonitor::removeMonitor(m_eventMonitor);
}

// Hides the shades at once and deletes them later, because the call can come from a shade's own
// overlay or key press. With no shades left the sync is skipped as well.
void PZRecordScreenController::removeShadeWindows()
{
    if (m_shadeWindows.isEmpty())
        return;
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows)) {
        shade->hide();
        shade->deleteLater();
    }
    m_shadeWindows.clear();
    m_mainShadeWindow = nullptr;
    PZWindowSystem::sync();
}
