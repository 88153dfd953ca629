/*
 * Runs a recording from the choice of a region to the finished movie. recordScreen first makes
 * sure of a microphone and, where the session needs them, of the desktop's stream and pictures; it
 * returns while waiting and is called again with the answer. From the start button on, dimming,
 * preparation, countdown and writer each lead to the next step, and m_state tells a callback
 * whether it still applies. m_run holds the session and m_handOff the movie window. Such a run
 * ends in finishRecording, failToStart or cleanup, each of which returns to Idle.
 */
#include "Capture/Record/PZRecordScreenControllerEx.h"

#include <QFileDialog>

#include "Agent/PZAgentInformation.h"
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeSetup.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZRecordScreenControllerExDelegate.h"
#include "Capture/Record/PZDurationLabel.h"
#include "Capture/Record/PZRecordScreenRules.h"
#include "Capture/Record/PZRecordToolbarPlacement.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Capture/Record/PZRecordingChrome.h"
#include "Capture/Record/PZRecordingHandOff.h"
#include "Capture/Record/PZRecordingSessionFactory.h"
#include "Capture/Recording/PZCaptureScreenSession.h"
#include "Capture/Recording/PZKeptRecordings.h"
#include "Capture/Recording/PZStreamSources.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Platform/ScreenAccess.h"
#include "Platform/EventMonitor.h"
#include "Platform/LocalizedString.h"
#include "Platform/PortalScreenCast.h"
#include "Platform/ScreenPictureSource.h"
#include "SDK/RiZevadoRED.h"
#include "SDK/SdkFunctions.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <unistd.h>

PZRecordScreenControllerEx::PZRecordScreenControllerEx(PZRecordScreenControllerExDelegate* delegate,
                                                       RiZevadoRED* sdk, PZAgentInformation* agentInformation,
                                                       QObject* parent)
    : QObject(parent)
    , m_sdk(sdk)
    , m_agentInformation(agentInformation)
    , m_run(new PZRecordingRun(this))
    , m_handOff(this)
    , m_timerDuration(new QTimer(this))
    , m_startTimeout(new QTimer(this))
{
    m_delegate = delegate;
    m_timerDuration->setInterval(kDurationIntervalMs);
    connect(m_timerDuration, &QTimer::timeout, this, &PZRecordScreenControllerEx::timerDurationTimeOut);
    // Covers two separate waits in a run: for the session to become ready, and after the countdown
    // for the writer to start. The countdown between them is not timed.
    m_startTimeout->setSingleShot(true);
    m_startTimeout->setInterval(kStartTimeoutMs);
    connect(m_startTimeout, &QTimer::timeout, this, [this] {
        PZ_LOG_ERROR("the recording did not start in time");
        failToStart(PZRecordingHandOff::cannotStartMessage());
    });
}

PZRecordScreenControllerEx::~PZRecordScreenControllerEx()
{
    if (m_countdown)
        m_countdown->setDelegate(nullptr);
    m_run->release();
    removeEventMonitor();
    qDeleteAll(m_shadeWindows);
    m_shadeWindows.clear();
    // Called directly, because the destructor does not go through setState, which otherwise
    // releases the stream on the way to Idle.
    releaseScreenStream();
}

// The stream is released before stateChanged is emitted. A listener that starts the next recording
// from that signal therefore does not have its new stream closed behind it.
void PZRecordScreenControllerEx::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    // The desktop's stream lasts one choice and recording.
    if (state == State::Idle)
        releaseScreenStream();
    emit stateChanged(state);
}

// Closes the stream's descriptor and drops the portal objects and pictures. The struct is reset
// straight after the close, because the old number could soon belong to another open file.
void PZRecordScreenControllerEx::releaseScreenStream()
{
    if (m_stream.fd >= 0)
        ::close(m_stream.fd);
    m_stream = ScreenStream();
    if (m_screenCast)
        m_screenCast->deleteLater();
    m_screenCast = nullptr;
    // Cleared so that the next recording asks for a new picture and does not show the desktop as
    // it was last time.
    m_desktopPictureAsked = false;
    m_desktopPictures.clear();
    if (m_desktopPicture)
        m_desktopPicture->deleteLater();
    m_desktopPicture = nullptr;
}

// Asks for pictures of the screens and calls recordScreen again with either outcome.
// m_desktopPictureAsked is set on failure too; without that, recordScreen would ask again each
// time and never reach the shades.
void PZRecordScreenControllerEx::takeDesktopPicture(QScreen* screen)
{
    // A call made while a request is out is dropped, and the screen of the first call stays the
    // chosen one.
    if (m_desktopPicture)
        return;
    auto* shot = ScreenPictureSource::forSession(this);
    m_desktopPicture = shot;
    // The screen may be unplugged while the request is out. The QPointer is null then, and
    // recordScreen falls back on the primary screen.
    const QPointer<QScreen> chosen(screen);
    connect(shot, &ScreenPictureSource::taken, this, [this, shot, chosen](const QHash<QScreen*, QImage>& pictures) {
        shot->deleteLater();
        m_desktopPictureAsked = true;
        m_desktopPictures = pictures;
        recordScreen(chosen);
    });
    // Without the picture the shades show as they would have: dark around the selection.
    connect(shot, &ScreenPictureSource::failed, this, [this, shot, chosen](const QString& reason) {
        shot->deleteLater();
        m_desktopPictureAsked = true;
        PZ_LOG_ERROR("the screen could not be taken through the desktop portal: %@", reason);
        recordScreen(chosen);
    });
    shot->take();
}

void PZRecordScreenControllerEx::checkScreenStream(QScreen* screen)
{
    // The portal may be waiting for the user's consent, with the state still Idle. This flag keeps
    // another recordScreen call from opening a second request meanwhile.
    if (m_checkingStream)
        return;
    m_checkingStream = true;
    auto* cast = new PortalScreenCast(this);
    const QPointer<QScreen> chosen(screen);
    connect(cast, &PortalScreenCast::started, this, [this, cast, chosen](int fd, const PortalScreenCast::Stream& stream) {
        m_checkingStream = false;
        // Stored before recordScreen runs again, because a set m_screenCast is what lets it pass
        // the stream check. The descriptor belongs to this recorder from here on and is closed by
        // releaseScreenStream.
        m_screenCast = cast;
        m_stream = ScreenStream{fd, stream.node, stream.position, stream.size};
        PZ_LOG("the desktop streams its screen (PipeWire node %d)", int(stream.node));
        recordScreen(chosen);
    });
    connect(cast, &PortalScreenCast::failed, this, [this, cast](const QString& reason) {
        // Nothing is remembered of a refusal, so the next call of recordScreen asks the portal
        // afresh.
        m_checkingStream = false;
        cast->deleteLater();
        PZ_LOG_ERROR("the screen cannot be recorded: %@", reason);
        PZRecordingHandOff::showError(PZRecordingHandOff::screenStreamRefusedMessage(reason));
    });
    cast->start();
}

// Can run up to three times for one request: one pass asks for the stream, one for the pictures,
// and the last puts up the shades. The state stays Idle until then, which is why the repeated
// calls get past the first check.
void PZRecordScreenControllerEx::recordScreen(QScreen* screen)
{
    PZ_LOG_ENTRY();
    if (m_state != State::Idle) {
        // One recording at a time: the one under way comes forward.
        bringToFront();
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    // The pointer is only compared with the current screens before use, so one that has since been
    // removed is not dereferenced.
    if (!screen || !screens.contains(screen))
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        PZ_LOG_ERROR("no screen to record");
        return;
    }
    // Told before anything is chosen: without a microphone nothing can be recorded.
    if (!PZRecordingSessionFactory::createSession()->hasMicrophone()) {
        PZ_LOG_ERROR("no microphone to record from");
        if (auto* delegate = m_delegate.get())
            delegate->recordScreenControllerDidCliped(this);
        PZRecordingHandOff::showError(PZRecordingHandOff::noMicrophoneMessage());
        return;
    }
    // A Wayland desktop streams its screen only through its portal: whether it
    // will is known before the user chooses anything.
    if (ScreenAccess::forSession().streamGrantedFirst && !m_screenCast) {
        checkScreenStream(screen);
        return;
    }
    // Nor can XWayland read the screen: the shades paint the Screenshot
    // portal's picture, taken before any of them shows.
    if (ScreenAccess::forSession().picturesTakenFirst && !m_desktopPictureAsked) {
        takeDesktopPicture(screen);
        return;
    }
    m_selectedScreen = screen;
    const PZClipShadeSetup setup(
        screen,
        [this] {
            auto* toolbar = new PZRecordToolbarViewController();
            toolbar->setDelegate(this);
            m_toolbarViewController = toolbar;
            return toolbar;
        },
        [this](FNResizeableCropOverlayView* overlay) {
            connect(overlay, &FNResizeableCropOverlayView::cancelSelected, this,
                    &PZRecordScreenControllerEx::resizeableCropOverlayViewCancleSelected);
            // The setup calls this before it shows the shade, so the picture is there for the
            // first paint. A screen without a picture keeps the shade's own backdrop.
            auto* shade = qobject_cast<PZClipShadeWindow*>(overlay->window());
            if (shade && m_desktopPictures.contains(shade->targetScreen()))
                shade->setBackdrop(m_desktopPictures.value(shade->targetScreen()));
        });
    // The shades hold their pictures from here on.
    m_desktopPictures.clear();
    m_shadeWindows = setup.shades();
    m_mainShadeWindow = setup.mainShade();
    m_cropOverlayView = setup.mainOverlay();
    m_eventMonitor = EventMonitor::addLocalMonitor(
        {QEvent::KeyPress}, [this](QObject*, QEvent* event) { return handleKey(event); }, this);
    // Set last, so that a listener finds the shades, the overlay and the key monitor all in place.
    setState(State::Selecting);
}

// Raises the other shades first, then the main one, then the toolbar, which so ends up on top.
// Only while selecting does the main shade also take the keyboard; later it is just raised, and
// the recorded application keeps the focus.
void PZRecordScreenControllerEx::bringToFront()
{
    for (PZClipShadeWindow* shade : std::as_const(m_shadeWindows)) {
        if (shade != m_mainShadeWindow)
            shade->raise();
    }
    if (m_state == State::Selecting && m_mainShadeWindow) {
        m_mainShadeWindow->makeKeyAndOrderFront();
        if (m_cropOverlayView)
            m_cropOverlayView->setFocus(Qt::ActiveWindowFocusReason);
    } else if (m_mainShadeWindow) {
        m_mainShadeWindow->raise();
    }
    if (m_toolbarWindowController && m_toolbarWindowController->isWindowLoaded())
        m_toolbarWindowController->window()->raise();
}

// Escape is swallowed whatever the state, and other keys pass through. Auto-repeats are swallowed
// without acting, so an Escape still held down from before does not cancel a choice that has just
// opened.
bool PZRecordScreenControllerEx::handleKey(QEvent* event)
{
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    if (!key->isAutoRepeat() && m_state == State::Selecting)
        cancelSelection();
    return true;
}

// The keyboard's way out of a choice. It differs from the overlay's cancel in telling the delegate
// only after kCancelReportDelayMs.
void PZRecordScreenControllerEx::cancelSelection()
{
    PZ_LOG_ENTRY();
    removeShadeWindows();
    removeEventMonitor();
    m_cropOverlayView = nullptr;
    m_toolbarViewController = nullptr;
    setState(State::Idle);
    // With this as the context object, the report is dropped if the recorder is destroyed during
    // the delay.
    QTimer::singleShot(kCancelReportDelayMs, this, [this] {
        if (auto* delegate = m_delegate.get())
            delegate->recordScreenControllerDidCliped(this);
    });
}

void PZRecordScreenControllerEx::resizeableCropOverlayViewCancleSelected(FNResizeableCropOverlayView*)
{
    PZ_LOG_ENTRY();
    if (m_state != State::Selecting)
        return;
    removeShadeWindows();
    removeEventMonitor();
    m_cropOverlayView = nullptr;
    m_toolbarViewController = nullptr;
    setState(State::Idle);
    // Told last, with the shades gone and the state Idle, so the delegate may call recordScreen
    // again from inside this callback.
    if (auto* delegate = m_delegate.get())
        delegate->recordScreenControllerDidCliped(this);
}

// Freezes the selection, swaps the start button for the recording toolbar and creates the session.
// The work on the file begins when the dimming has finished, so session and region must be set by
// then.
void PZRecordScreenControllerEx::recordToolbarViewControllerStartNote(PZRecordToolbarViewController* controller)
{
    PZ_LOG_ENTRY();
    // The controller is compared as well, so a press from the toolbar of an earlier choice cannot
    // start this one.
    if (m_state != State::Selecting || controller != m_toolbarViewController || !m_cropOverlayView
        || !m_cropOverlayView->contentView() || !m_mainShadeWindow)
        return;
    removeEventMonitor();
    PZRecordingChrome::freezeSelection(m_shadeWindows, controller, m_cropOverlayView);
    m_cropOverlayView->indicatorField()->hide();
    m_cropOverlayView->cropBorderView()->setBorderColor(QColor::fromRgbF(0.79f, 0.2f, 0.08f, 1.0f));

    m_toolbarWindowController = PZRecordingChrome::showToolbarInPlaceOf(controller->startNoteButton(), this);
    m_toolbarWindowController->changeToStatus(0);
    // A Wayland desktop's stream shows our windows too: the toolbar stands
    // outside the selection where the screen has room for it.
    if (ScreenAccess::forSession().streamShowsOurWindows && m_selectedScreen) {
        QWidget* bar = m_toolbarWindowController->window();
        const QWidget* chosen = m_cropOverlayView->contentView();
        // No place comes back when the bar does not fit outside the selection; it then stays where
        // the start button was.
        if (const auto place = PZRecordToolbarPlacement::outsideSelection(
                QRect(chosen->mapToGlobal(QPoint(0, 0)), chosen->size()), bar->size(), m_selectedScreen->geometry(),
                bar->x()))
            bar->move(*place);
    }
    // Needs the toolbar's window id, so it follows the showing of the toolbar. Of the shades only
    // the main one is listed, as the selection lies on its screen.
    m_run->start(this)->setExceptWinodwArray(
        {m_mainShadeWindow->windowNumber(), quint32(m_toolbarWindowController->window()->winId())});

    const QWidget* content = m_cropOverlayView->contentView();
    // In global coordinates, so a region on a second screen keeps that screen's offset. A view at
    // (100, 50) on a screen that begins at x 1920 gives a region starting at (2020, 50).
    m_selectedRegion = QRect(content->mapToGlobal(QPoint(0, 0)), content->size());
    setState(State::Preparing);

    m_cropOverlayView->showOrHiddenProgressIndicator(true);
    QVariantAnimation* dimming = PZRecordingChrome::dim(m_cropOverlayView, kRecordingOverlayAlpha, kDimmingMs, this);
    connect(dimming, &QVariantAnimation::finished, this, [this] {
        // cleanup or a finish report may have ended the run while the overlay was dimming. Without
        // this check a recording would then start with nothing left to show or control it.
        if (m_state != State::Preparing)
            return;
        if (m_toolbarViewController)
            m_toolbarViewController->deleteLater();
        m_toolbarViewController = nullptr;
        startRecording();
    });
    m_dimming = dimming;
}

// Claims the file, checks the disk, configures the session and lets it prepare. Despite the name
// no frame is asked for yet: the session's own startRecording is called only in
// counterDownFinished.
void PZRecordScreenControllerEx::startRecording()
{
    PZ_LOG("start");
    const QString folder = m_sdk ? m_sdk->getResourceTempFolder() : QString();
    m_recordFileName = PZRecordScreenRules::claimMovieName(folder, createGUID());
    if (m_recordFileName.isEmpty()) {
        PZ_LOG_ERROR("no file name could be claimed in %@", folder);
        failToStart(PZRecordingHandOff::cannotStartMessage());
        return;
    }
    PZ_LOG("record file path= %@, clip region = %@", m_recordFileName,
           QStringLiteral("(%1, %2, %3, %4)")
               .arg(m_selectedRegion.x())
               .arg(m_selectedRegion.y())
               .arg(m_selectedRegion.width())
               .arg(m_selectedRegion.height()));
    PZCaptureScreenSession* session = m_run->session();
    // The name is already claimed at this point, so the way out is failToStart, which removes the
    // claimed file again.
    if (!session->hasRoomToRecord(folder)) {
        PZ_LOG_ERROR("the disk of %@ is almost full", folder);
        failToStart(PZRecordingHandOff::diskFullMessage());
        return;
    }
    session->setMaximumFileSize(m_agentInformation ? m_agentInformation->getUserCap() : 0);
    session->setFrameRate(kFrameRate);
    // On Wayland the pictures come from the desktop's stream of the screen.
    if (m_stream.fd >= 0 && m_selectedScreen)
        session->setSources(PZStreamSources::sources(
            m_stream.fd, m_stream.node,
            PZStreamSources::streamArea(m_stream.position, m_stream.size, m_selectedScreen->geometry())));
    // Armed before recordToPath, so a session that never reports ready is given up too.
    armStartTimeout();
    session->recordToPath(m_recordFileName, QRectF(m_selectedRegion), m_selectedScreen);
    PZ_LOG("end");
}

// Starting a QTimer that already runs restarts it, so each wait gets the full time.
void PZRecordScreenControllerEx::armStartTimeout()
{
    m_startTimeout->start();
}

void PZRecordScreenControllerEx::readyToRecord()
{
    if (m_state != State::Preparing)
        return;
    // Stopped during the countdown, whose length says nothing about the session.
    // counterDownFinished arms it again.
    m_startTimeout->stop();
    if (m_cropOverlayView)
        m_cropOverlayView->showOrHiddenProgressIndicator(false);
    showCircleDownCounter();
}

void PZRecordScreenControllerEx::showCircleDownCounter()
{
    PZ_LOG_ENTRY();
    // The counter is remembered before the state changes, because counterDownFinished compares its
    // caller with it.
    m_countdown = PZRecordingChrome::showCountdown(m_cropOverlayView, kCountdownSeconds, this);
    if (m_countdown)
        setState(State::CountingDown);
}

void PZRecordScreenControllerEx::counterDownFinished(CircleCounterView* view)
{
    PZ_LOG_ENTRY();
    // Done before the checks, so a countdown whose run has already ended still disappears from the
    // screen.
    PZRecordingChrome::dismissCountdown(view);
    if (m_state != State::CountingDown || view != m_countdown)
        return;
    m_countdown = nullptr;
    PZRecordingChrome::uncoverSelection(m_shadeWindows, m_mainShadeWindow, m_cropOverlayView);
    // XWayland keeps showing what a window last drew where its shape cuts it
    // away: the selection's shade would freeze the selection on screen and in
    // the stream. It goes with the others, its frame with it.
    if (ScreenAccess::forSession().cutShapesKeepTheirPicture && m_mainShadeWindow)
        m_mainShadeWindow->hide();
    m_timerDuration->start();
    // State and timeout are in place before the session starts, because writerStarted drops a
    // start report that finds another state such as CountingDown.
    setState(State::WaitingForWriter);
    armStartTimeout();
    m_run->session()->startRecording();
}

// Serves the first start and each resume, which is why Paused is accepted next to
// WaitingForWriter. A resume report that arrives after stopRecording finds Finishing and is
// dropped, so the toolbar does not go back to recording.
void PZRecordScreenControllerEx::writerStarted()
{
    if (m_state != State::WaitingForWriter && m_state != State::Paused)
        return;
    m_startTimeout->stop();
    if (m_toolbarWindowController)
        m_toolbarWindowController->changeToStatus(1);
    setState(State::Recording);
}

void PZRecordScreenControllerEx::timerDurationTimeOut()
{
    // A failed reading is only logged. The timer keeps running, so the next tick tries again.
    if (!m_run->showDuration(m_toolbarWindowController.get()))
        PZ_LOG_ERROR("get error record duration");
}

void PZRecordScreenControllerEx::recordToolbarWindowControllerRecord(PZRecordToolbarWindowController*)
{
    PZ_LOG_ENTRY();
    // The state does not change here. It follows with the session's pause or resume report, so the
    // toolbar shows what the session really did.
    m_run->togglePause();
}

void PZRecordScreenControllerEx::recordToolbarWindowControllerStop(PZRecordToolbarWindowController*)
{
    PZ_LOG_ENTRY();
    stopRecording();
}

void PZRecordScreenControllerEx::stopRecording()
{
    PZ_LOG("start");
    if (m_state != State::Recording && m_state != State::Paused)
        return;
    // Ends the display part of the recording at once, while the movie is completed later through
    // the session's finish report.
    m_timerDuration->stop();
    // The shades have nothing more to show; the toolbar stays until the movie is done.
    removeShadeWindows();
    m_cropOverlayView = nullptr;
    // Set before the session is asked to stop: a second press then returns at the check above, and
    // finishRecording still counts the recording as started.
    setState(State::Finishing);
    // Whoever heard the state change may have let the session go.
    if (PZCaptureScreenSession* session = m_run->session())
        session->stopRecording();
}

void PZRecordScreenControllerEx::captureScreenSessionDidReadyToRecordingToPath(PZCaptureScreenSession* session,
                                                                               const QString&)
{
    m_run->onMain(session, [this] {
        PZ_LOG("ready");
        readyToRecord();
    });
}

void PZRecordScreenControllerEx::captureScreenSessionDidStartRecordingToPath(PZCaptureScreenSession* session,
                                                                             const QString&)
{
    m_run->onMain(session, [this] {
        PZ_LOG("started");
        writerStarted();
    });
}

void PZRecordScreenControllerEx::captureScreenSessionDidPauseRecordingToPath(PZCaptureScreenSession* session,
                                                                             const QString&)
{
    m_run->onMain(session, [this] {
        PZ_LOG("paused");
        if (m_state != State::Recording)
            return;
        // Status 2 is the toolbar's paused look, the counterpart of the 1 set in writerStarted; 0
        // is set while the session still prepares.
        if (m_toolbarWindowController)
            m_toolbarWindowController->changeToStatus(2);
        setState(State::Paused);
    });
}

void PZRecordScreenControllerEx::captureScreenSessionDidResumeRecordingToPath(PZCaptureScreenSession* session,
                                                                              const QString&)
{
    m_run->onMain(session, [this] {
        PZ_LOG("resumed");
        writerStarted();
    });
}

void PZRecordScreenControllerEx::captureScreenSessionDidFinishRecordingToPath(PZCaptureScreenSession* session,
                                                                              const QString& path, unsigned error)
{
    m_run->onMain(session, [this, path, error] {
        PZ_LOG("finished, error %d", int(error));
        finishRecording(path, error);
    });
}

void PZRecordScreenControllerEx::captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession* session,
                                                                          const PZCaptureError& error)
{
    // Only logged. Whether a movie is kept is decided by the finish report and the error it
    // carries.
    m_run->onMain(session, [error] { PZ_LOG("record failed, reson=%@", error.message); });
}

void PZRecordScreenControllerEx::captureScreenSessionStartWriteError(PZCaptureScreenSession* session,
                                                                     const PZCaptureError& error)
{
    m_run->onMain(session, [this, error] {
        PZ_LOG("record failed, reson=%@", error.message);
        // The session is looked up when this work runs, because the run may have let it go by
        // then. Windows, file and state are left to finishRecording.
        if (PZCaptureScreenSession* running = m_run->session())
            running->stopRecording();
    });
}

void PZRecordScreenControllerEx::finishRecording(const QString& path, unsigned error)
{
    // The claimed name stands in for a path that was not reported, so the leftover of a failed
    // recording can still be removed.
    const QString movie = path.isEmpty() ? m_recordFileName : path;
    // Read before takeDownWindows and the change to Idle; afterwards it could no longer tell a
    // recording from a failed start.
    const bool started = m_state == State::Recording || m_state == State::Paused || m_state == State::Finishing;
    m_startTimeout->stop();
    m_timerDuration->stop();
    takeDownWindows();
    m_run->release();
    setState(State::Idle);
    // While cleanup waits for the session, its finish can arrive here. cleanup decides itself
    // whether the movie is kept, so this method must not remove or offer it.
    if (m_cleaningUp)
        return;

    if (!PZRecordingHandOff::isKept(started, path, error)) {
        PZ_LOG_ERROR("the recording failed (error %d); no movie is offered", int(error));
        QFile::remove(movie);
        if (auto* delegate = m_delegate.get())
            delegate->recordScreenControllerDidCliped(this);
        PZRecordingHandOff::showRecordingFailed();
        return;
    }

    bool saveToLocal = false;
    if (error == PZCaptureScreenSession::SizeLimit || error == PZCaptureScreenSession::MicrophoneLost
        || error == PZCaptureScreenSession::DiskFull) {
        // The alert runs its own loop: quit or sign-out may clean this
        // recorder up, or let go of it, before it returns.
        QPointer<PZRecordScreenControllerEx> self(this);
        // A count and not m_cleaningUp is compared, because that flag is already false again when
        // the alert returns. If cleanup ran meanwhile, the count has gone from, say, 2 to 3, and
        // the movie is not offered a second time.
        const int cleanups = m_cleanups;
        if (error == PZCaptureScreenSession::SizeLimit)
            PZRecordingHandOff::showSizeLimitReached();
        else if (error == PZCaptureScreenSession::MicrophoneLost)
            PZRecordingHandOff::showMicrophoneLost();
        else
            PZRecordingHandOff::showError(PZRecordingHandOff::diskFullStoppedMessage());
        if (!self || m_cleanups != cleanups)
            return;
        saveToLocal = error == PZCaptureScreenSession::SizeLimit;
    }
    // The delegate hears of the end after an alert and before the movie window opens.
    if (auto* delegate = m_delegate.get())
        delegate->recordScreenControllerDidCliped(this);
    m_handOff.showMovie(movie, saveToLocal);
}

// Ends a run that did not get as far as recording. The session is released before its file is
// removed. The state is Idle before the delegate and the alert, since either can lead to a new
// call of recordScreen.
void PZRecordScreenControllerEx::failToStart(const QString& why)
{
    m_startTimeout->stop();
    m_timerDuration->stop();
    m_run->release();
    takeDownWindows();
    if (!m_recordFileName.isEmpty())
        QFile::remove(m_recordFileName);
    setState(State::Idle);
    if (auto* delegate = m_delegate.get())
        delegate->recordScreenControllerDidCliped(this);
    // After the shades are gone, so the screen is usable under the alert.
    PZRecordingHandOff::showError(why);
}

// Also runs after stopRecording has removed the shades and left only the toolbar, so the list of
// shades may already be empty here.
void PZRecordScreenControllerEx::takeDownWindows()
{
    removeEventMonitor();
    removeShadeWindows();
    m_cropOverlayView = nullptr;
    PZRecordingChrome::takeDown(m_dimming, m_countdown, m_toolbarViewController, m_toolbarWindowController);
}

void PZRecordScreenControllerEx::removeEventMonitor()
{
    EventMonitor::removeMonitor(m_eventMonitor);
}

void PZRecordScreenControllerEx::removeShadeWindows()
{
    PZClipShadeWindow::removeShades(m_shadeWindows);
    // Points at one of the shades just removed, so it is reset together with the list.
    m_mainShadeWindow = nullptr;
}

void PZRecordScreenControllerEx::showUploadWindowToFront()
{
    m_handOff.raiseWindow();
}

// Ends whatever is going on without asking the user and returns where the kept movies are: at most
// two, the one being recorded and one still unsaved in the movie window. It waits for the session
// here, with kCleanupWaitMs as the limit, because the caller may not return to the event loop.
QStringList PZRecordScreenControllerEx::cleanup()
{
    PZ_LOG_ENTRY();
    ++m_cleanups;
    m_cleaningUp = true;
    m_startTimeout->stop();
    m_timerDuration->stop();
    QStringList kept;
    PZCaptureScreenSession* session = m_run->session();
    // Whatever the session still writes, also between the stop and its finish.
    if (session && session->status() != PZCaptureScreenSession::Idle) {
        // Read before stopAndWait, during which finishRecording can run and set the state to Idle.
        const bool started = m_state == State::Recording || m_state == State::Paused || m_state == State::Finishing;
        session->stopAndWait(kCleanupWaitMs);
        const QString movie = m_recordFileName;
        if (PZRecordingHandOff::isKept(started, movie, session->errorCode())) {
            // The user gets no save window now: the movie goes where they find it.
            const QString target = PZKeptRecordings::keep(movie);
            PZ_LOG("the recording is kept as %@", target);
            // Where it could not go, it stays: the user hears where it is.
            kept.append(target.isEmpty() ? movie : target);
        } else if (!movie.isEmpty()) {
            // A recording that is not kept must not leave its file behind. The name is empty if
            // the session was busy before one was claimed.
            PZKeptRecordings::removeWithPictures(movie);
        }
    }
    // And the one still waiting in the save window.
    if (const QString saved = m_handOff.keepUnsavedMovie(); !saved.isEmpty())
        kept.append(saved);
    // At once: quit may leave no later turn of the loop for a deferred delete.
    m_run->destroyNow();
    takeDownWindows();
    // Ends the run for listeners and releases the desktop's stream. m_cleaningUp is cleared only
    // after it, so a finish report during the teardown is still left alone.
    setState(State::Idle);
    m_cleaningUp = false;
    return kept;
}
