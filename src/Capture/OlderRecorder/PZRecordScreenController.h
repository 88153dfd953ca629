#pragma once
// The older screen recorder, beside PZRecordScreenControllerEx: the area is
// chosen on the main screen with the same shades and "Start Record", the
// countdown starts at once, the picture and sound settings are its own, and
// the movie always goes to the save-to-binder window for saving into binders.
// Escape or a right click only takes the shades away; it tells nobody.
// Main thread only; the capture session's reports are moved here.
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarViewControllerDelegate.h"
#include "Capture/Record/PZRecordToolbarWindowControllerDelegate.h"
#include "Capture/Record/PZRecordingHandOff.h"
#include "Capture/Record/PZRecordingRun.h"
#include "Capture/Recording/PZCaptureScreenSessionDelegate.h"
#include "Capture/Recording/PZRecordScreenSettings.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/CircleCounterViewDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <memory>
#include <optional>

class EventMonitor;
class PZAgentInformation;
class PZCaptureScreenSession;
class PZRecordToolbarWindowController;
class PZUploadFileWindowController;
class PZUploadRequestManager;
class QTimer;
class QVariantAnimation;
class RiZevadoRED;

class PZRecordScreenController : public QObject,
                                 public CircleCounterViewDelegate,
                                 public PZRecordToolbarViewControllerDelegate,
                                 public PZRecordToolbarWindowControllerDelegate,
                                 public PZCaptureScreenSessionDelegate {
    Q_OBJECT
public:
    enum class State { Idle,
                       Choosing,
                       CountingDown,
                       Starting,
                       Recording,
                       Paused,
                       Finishing };
    Q_ENUM(State)

    static constexpr float kCountdownSeconds = 4;
    static constexpr int kDurationIntervalMs = 1000;
    static constexpr int kDimmingMs = 250;
    static constexpr qreal kRecordingOverlayAlpha = 0.1;
    // How long the movie may take to start once the countdown has ended.
    static constexpr int kStartTimeoutMs = 10000;

    // `sdk` gives the folder of the movie, `agentInformation` the size limit.
    PZRecordScreenController(RiZevadoRED* sdk, PZAgentInformation* agentInformation, QObject* parent = nullptr);
    ~PZRecordScreenController() override;

    // Shades every screen and shows the area on the main one. While a choice
    // or a recording is under way it brings that one to the front instead.
    void recordScreen();
    // Ends the recording as the stop button does.
    void stopRecording();
    // The screen input's highest frame rate; 0 without a session.
    float maximumScreenInputFramerate() const;
    void setMaximumScreenInputFramerate(float rate);

    State state() const { return m_state; }
    float frameRate() const { return m_frameRate; }
    const QList<PZClipShadeWindow*>& shadeWindows() const { return m_shadeWindows; }
    FNResizeableCropOverlayView* cropOverlayView() const { return m_cropOverlayView; }
    PZRecordToolbarViewController* toolbarViewController() const { return m_toolbarViewController; }
    PZRecordToolbarWindowController* toolbarWindowController() const { return m_toolbarWindowController.get(); }
    PZCaptureScreenSession* captureSession() const { return m_run->session(); }
    const std::optional<PZRecordScreenSettings>& settings() const { return m_settings; }
    PZUploadFileWindowController* uploadFileWindowController() const { return m_handOff.window(); }
    // Where the save-to-binder window sends its work (not owned); with none, Save sends nothing.
    void setUploadRequestManager(PZUploadRequestManager* manager) { m_handOff.setUploadRequestManager(manager); }
    CircleCounterView* countdownView() const { return m_countdown; }
    EventMonitor* eventMonitor() const { return m_eventMonitor; }
    QScreen* display() const { return m_display; }
    QString recordFileName() const { return m_recordFileName; }

    // PZRecordToolbarViewControllerDelegate
    void recordToolbarViewControllerStartNote(PZRecordToolbarViewController* controller) override;
    // PZRecordToolbarWindowControllerDelegate
    void recordToolbarWindowControllerRecord(PZRecordToolbarWindowController* controller) override;
    void recordToolbarWindowControllerStop(PZRecordToolbarWindowController* controller) override;
    // CircleCounterViewDelegate
    void counterDownFinished(CircleCounterView* view) override;
    // The right mouse button released on an overlay.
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
    void stateChanged(PZRecordScreenController::State state);

private:
    void setState(State state);
    bool handleKey(QEvent* event);
    void bringToFront();
    bool createCaptureSessionWithCropRect(const QRect& rect);
    void showCircleDownCounter();
    void startRecording();
    void timerDurationTimeOut();
    void finishRecording(const QString& path, unsigned error);
    void failToStart();
    void destoryCaptureSession();
    void takeDownWindows();
    void removeShadeWindows();
    void removeEventMonitor();

    RiZevadoRED* m_sdk = nullptr;
    PZAgentInformation* m_agentInformation = nullptr;
    State m_state = State::Idle;
    float m_frameRate = PZRecordScreenSettings::kFrameRate;

    QList<PZClipShadeWindow*> m_shadeWindows;
    QPointer<PZClipShadeWindow> m_mainShadeWindow;
    QPointer<FNResizeableCropOverlayView> m_cropOverlayView;
    QPointer<PZRecordToolbarViewController> m_toolbarViewController;
    std::unique_ptr<PZRecordToolbarWindowController> m_toolbarWindowController;
    PZRecordingRun* m_run;
    std::optional<PZRecordScreenSettings> m_settings;
    PZRecordingHandOff m_handOff;
    QPointer<CircleCounterView> m_countdown;
    QPointer<QVariantAnimation> m_dimming;
    QPointer<QScreen> m_display;
    QRect m_cropRect;
    QString m_recordFileName;
    QTimer* m_timerDuration = nullptr;
    QTimer* m_startTimeout = nullptr;
    EventMonitor* m_eventMonitor = nullptr;
};
