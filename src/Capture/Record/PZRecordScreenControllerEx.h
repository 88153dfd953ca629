#pragma once
// A screen recording from the request to the save-to-binder window: every
// screen shaded and a selection with "Start Record" on the chosen one; then a
// red frame, shades the pointer goes through, the floating record toolbar, a
// countdown once the microphone runs, and the movie until the user stops or
// it reaches the size limit. Escape or a right click cancels the selection.
// Main thread only; the capture session's reports are moved here.
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZRecordScreenControllerExDelegate.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarViewControllerDelegate.h"
#include "Capture/Record/PZRecordToolbarWindowControllerDelegate.h"
#include "Capture/Record/PZRecordingHandOff.h"
#include "Capture/Record/PZRecordingRun.h"
#include "Capture/Recording/PZCaptureScreenSessionDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/CircleCounterViewDelegate.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class EventMonitor;
class PZAgentInformation;
class PZCaptureScreenSession;
class PZRecordToolbarWindowController;
class PZUploadFileWindowController;
class PZUploadRequestManager;
class PortalScreenCast;
class ScreenPictureSource;
class QTimer;
class QVariantAnimation;
class RiZevadoRED;

class PZRecordScreenControllerEx : public QObject,
                                   public CircleCounterViewDelegate,
                                   public PZRecordToolbarViewControllerDelegate,
                                   public PZRecordToolbarWindowControllerDelegate,
                                   public PZCaptureScreenSessionDelegate {
    Q_OBJECT
public:
    enum class State { Idle,
                       Selecting,
                       Preparing,
                       CountingDown,
                       WaitingForWriter,
                       Recording,
                       Paused,
                       Finishing };
    Q_ENUM(State)

    static constexpr int kCancelReportDelayMs = 100;
    static constexpr int kDimmingMs = 250;
    static constexpr qreal kRecordingOverlayAlpha = 0.1;
    static constexpr float kCountdownSeconds = 4;
    static constexpr int kDurationIntervalMs = 500;
    static constexpr float kFrameRate = 4;
    // How long the session may take to get ready, and the writer to start.
    static constexpr int kStartTimeoutMs = 10000;
    // How long quit and sign-out wait for a running movie to be finished.
    static constexpr int kCleanupWaitMs = 5000;

    // `sdk` gives the folder of the movie, `agentInformation` the size limit.
    PZRecordScreenControllerEx(PZRecordScreenControllerExDelegate* delegate, RiZevadoRED* sdk,
                               PZAgentInformation* agentInformation, QObject* parent = nullptr);
    ~PZRecordScreenControllerEx() override;

    void setDelegate(PZRecordScreenControllerExDelegate* delegate) { m_delegate = delegate; }
    PZRecordScreenControllerExDelegate* delegate() const { return m_delegate.get(); }

    // Shows the selection on `screen`. While a selection or a recording is
    // under way it brings that one to the front instead.
    void recordScreen(QScreen* screen);
    // Fronts the save-to-binder window when it is visible.
    void showUploadWindowToFront();
    // Quit and sign-out: stops a running recording, waits a bounded time for
    // its movie (also one stopped and not yet finished) and takes everything
    // off the screen. A movie worth keeping is moved into the user's videos
    // folder: its new path is returned, for the caller to tell the user.
    QStringList cleanup();

    State state() const { return m_state; }
    bool isBusy() const { return m_state != State::Idle; }
    const QList<PZClipShadeWindow*>& shadeWindows() const { return m_shadeWindows; }
    FNResizeableCropOverlayView* cropOverlayView() const { return m_cropOverlayView; }
    PZRecordToolbarViewController* toolbarViewController() const { return m_toolbarViewController; }
    PZRecordToolbarWindowController* toolbarWindowController() const { return m_toolbarWindowController.get(); }
    PZCaptureScreenSession* captureSession() const { return m_run->session(); }
    PZUploadFileWindowController* uploadFileWindowController() const { return m_handOff.window(); }
    // Where the save-to-binder window sends its work (not owned); with none, Save sends nothing.
    void setUploadRequestManager(PZUploadRequestManager* manager) { m_handOff.setUploadRequestManager(manager); }
    CircleCounterView* countdownView() const { return m_countdown; }
    EventMonitor* eventMonitor() const { return m_eventMonitor; }
    QRect selectedRegion() const { return m_selectedRegion; }
    QScreen* selectedScreen() const { return m_selectedScreen; }
    QString recordFileName() const { return m_recordFileName; }

    // PZRecordToolbarViewControllerDelegate
    void recordToolbarViewControllerStartNote(PZRecordToolbarViewController* controller) override;
    // PZRecordToolbarWindowControllerDelegate
    void recordToolbarWindowControllerRecord(PZRecordToolbarWindowController* controller) override;
    void recordToolbarWindowControllerStop(PZRecordToolbarWindowController* controller) override;
    // CircleCounterViewDelegate
    void counterDownFinished(CircleCounterView* view) override;
    // The right mouse button released on any overlay.
    void resizeableCropOverlayViewCancleSelected(FNResizeableCropOverlayView* overlay);

    // PZCaptureScreenSessionDelegate, from the session's queues
    void captureScreenSessionDidReadyToRecordingToPath(PZCaptureScreenSession* session, const QString& path) override;
    void captureScreenSessionDidStartRecordingToPath(PZCaptureScreenSession* session, const QString& path) override;
    void captureScreenSessionDidPauseRecordingToPath(PZCaptureScreenSession* session, const QString& path) override;
    void captureScreenSessionDidResumeRecordingToPath(PZCaptureScreenSession* session, const QString& path) override;
    void captureScreenSessionDidFinishRecordingToPath(PZCaptureScreenSession* session, const QString& path,
                                                      unsigned error) override;
    void captureScreenSessionRuntimeErrorDidOccur(PZCaptureScreenSession* session, const PZCaptureError& error) override;
    void captureScreenSessionStartWriteError(PZCaptureScreenSession* session, const PZCaptureError& error) override;

signals:
    void stateChanged(PZRecordScreenControllerEx::State state);

private:
    // The desktop's stream of the screen, started before the selection (Wayland).
    struct ScreenStream {
        int fd = -1;
        quint32 node = 0;
        std::optional<QPoint> position;
        QSize size;
    };

    void setState(State state);
    void checkScreenStream(QScreen* screen);
    void releaseScreenStream();
    void takeDesktopPicture(QScreen* screen);
    bool handleKey(QEvent* event);
    void cancelSelection();
    void bringToFront();
    void startRecording();
    void stopRecording();
    void showCircleDownCounter();
    void timerDurationTimeOut();
    void readyToRecord();
    void writerStarted();
    void finishRecording(const QString& path, unsigned error);
    void failToStart(const QString& why);
    void armStartTimeout();
    void takeDownWindows();
    void removeShadeWindows();
    void removeEventMonitor();

    PZDelegatePointer<PZRecordScreenControllerExDelegate> m_delegate;
    RiZevadoRED* m_sdk = nullptr;
    PZAgentInformation* m_agentInformation = nullptr;
    State m_state = State::Idle;
    bool m_checkingStream = false;
    ScreenStream m_stream;
    QPointer<PortalScreenCast> m_screenCast;
    // The desktop's picture for the shades to paint (Wayland), asked once per choice.
    bool m_desktopPictureAsked = false;
    QPointer<ScreenPictureSource> m_desktopPicture;
    QHash<QScreen*, QImage> m_desktopPictures;
    bool m_cleaningUp = false;
    int m_cleanups = 0;

    QList<PZClipShadeWindow*> m_shadeWindows;
    QPointer<PZClipShadeWindow> m_mainShadeWindow;
    QPointer<FNResizeableCropOverlayView> m_cropOverlayView;
    QPointer<PZRecordToolbarViewController> m_toolbarViewController;
    std::unique_ptr<PZRecordToolbarWindowController> m_toolbarWindowController;
    PZRecordingRun* m_run;
    PZRecordingHandOff m_handOff;
    QPointer<CircleCounterView> m_countdown;
    QPointer<QVariantAnimation> m_dimming;
    QRect m_selectedRegion;
    QPointer<QScreen> m_selectedScreen;
    QString m_recordFileName;
    QTimer* m_timerDuration = nullptr;
    QTimer* m_startTimeout = nullptr;
    EventMonitor* m_eventMonitor = nullptr;
};
