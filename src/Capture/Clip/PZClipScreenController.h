#pragma once
// A screen clip: every screen shaded, a movable and resizable selection on the
// chosen one with the clip toolbar, Escape to cancel; the area (5 points inside
// the selection) or the whole screen is taken without our own windows, the clip
// sound plays, the delegate hears of it and the save-to-binder window opens.
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Clip/PZClipScreenControllerDelegate.h"
#include "Capture/Clip/PZClipShadeKeeper.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Clip/PZClipToolbarViewController.h"
#include "Capture/Clip/PZClipToolbarViewControllerDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QVariantAnimation>

class EventMonitor;
class PZUploadFileWindowController;
class PZUploadRequestManager;
class ScreenPictureSource;
class Sound;

class PZClipScreenController : public QObject, public PZClipToolbarViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kCancelReportDelayMs = 100;
    static constexpr int kFullScreenAnimationMs = 250;

    explicit PZClipScreenController(PZClipScreenControllerDelegate* delegate, QObject* parent = nullptr);
    ~PZClipScreenController() override;

    // Shades every screen and shows the selection on `screen`. A request while
    // a selection is shown starts afresh: the old shades and key monitor go.
    void clipRectangleScreen(QScreen* screen);
    // Fronts the save-to-binder window when it is visible.
    void showUploadWindowToFront();

    // The screen a clip starts on: the one with the focused window, else the primary one.
    static QScreen* mainScreen();

    // PZClipToolbarViewControllerDelegate
    void clipToolbarViewControllerClipScreenArea(PZClipToolbarViewController* controller) override;
    void clipToolbarViewControllerClipScreenFull(PZClipToolbarViewController* controller) override;

    PZClipScreenControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PZClipScreenControllerDelegate* delegate) { m_delegate = delegate; }
    FNResizeableCropOverlayView* cropOverlayView() const { return m_cropOverlayView; }
    PZClipToolbarViewController* toolbarViewController() const { return m_toolbarViewController; }
    const QList<PZClipShadeWindow*>& shadeWindows() const { return m_shadeWindows; }
    // The last clip's shades, hidden until the next clip or until they go.
    const PZClipShadeKeeper& keptShades() const { return m_keptShades; }
    EventMonitor* eventMonitor() const { return m_eventMonitor; }
    bool isSelecting() const { return !m_shadeWindows.isEmpty(); }
    // Made on the first clip and reused for every later one.
    PZUploadFileWindowController* uploadFileWindowController() const { return m_uploadFileWindowController; }
    // Where the save-to-binder window sends its work (not owned); with none, Save sends nothing.
    void setUploadRequestManager(PZUploadRequestManager* manager) { m_uploadRequestManager = manager; }

signals:
    // The picture of a finished clip, just before the save-to-binder window gets it.
    void imageCaptured(const QImage& image);

private:
    void showShades(QScreen* screen, const QHash<QScreen*, QImage>& shown);
    static bool coversEveryScreen(const QHash<QScreen*, QImage>& pictures);
    void takeDesktopPicture();
    void removeShadeWindows();
    void removeEventMonitor();
    bool handleKey(QEvent* event);
    void cancelSelection();
    // `shown` is the picture the shade showed, if it showed one.
    void finishFullScreenClip(const QImage& shown);
    void handOffImage(const QImage& image);
    void playClipSound();

    PZDelegatePointer<PZClipScreenControllerDelegate> m_delegate;
    QPointer<FNResizeableCropOverlayView> m_cropOverlayView;
    QPointer<PZClipToolbarViewController> m_toolbarViewController;
    QPointer<PZClipShadeWindow> m_mainShadeWindow;
    QPointer<QScreen> m_screen;
    // Steps of a clip that was replaced or ended check this before they run.
    int m_generation = 0;
    EventMonitor* m_eventMonitor = nullptr;
    QList<PZClipShadeWindow*> m_shadeWindows;
    PZClipShadeKeeper m_keptShades;
    Sound* m_audioPlayer = nullptr;
    QPointer<QVariantAnimation> m_animation;
    ScreenPictureSource* m_desktopPicture = nullptr;
    // A clip waits for the desktop portal's picture before its shades show.
    bool m_awaitingPicture = false;
    PZUploadFileWindowController* m_uploadFileWindowController = nullptr;
    PZUploadRequestManager* m_uploadRequestManager = nullptr;
};
