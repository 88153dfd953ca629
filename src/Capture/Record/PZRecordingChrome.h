#pragma once
// The recorders' windows over a selection once "Start Record" is pressed:
// the floating toolbar where the start button was, the shade dimmed over the
// selection, the countdown in it, and all of them taken down again.
#include <QList>
#include <QPointer>
#include <memory>

class CircleCounterView;
class CircleCounterViewDelegate;
class FNResizeableCropOverlayView;
class PZButton;
class PZClipShadeWindow;
class PZRecordToolbarViewController;
class PZRecordToolbarWindowController;
class PZRecordToolbarWindowControllerDelegate;
class QObject;
class QVariantAnimation;

class PZRecordingChrome {
public:
    // The selection is made: the shades let the pointer through, the start toolbar
    // lets go of the keyboard and the selection's frame loses its handles.
    static void freezeSelection(const QList<PZClipShadeWindow*>& shades, PZRecordToolbarViewController* start,
                                FNResizeableCropOverlayView* overlay);
    // Hides `start` and shows the toolbar with its bottom left corner where the button's was.
    static std::unique_ptr<PZRecordToolbarWindowController> showToolbarInPlaceOf(
        PZButton* start, PZRecordToolbarWindowControllerDelegate* delegate);
    // Fades the overlay's shade to `alpha` in `ms`; the animation, owned by `owner`, deletes itself when done.
    static QVariantAnimation* dim(FNResizeableCropOverlayView* overlay, qreal alpha, int ms, QObject* owner);
    // The countdown of `seconds` over the overlay's selection; null when none could be shown.
    static CircleCounterView* showCountdown(FNResizeableCropOverlayView* overlay, float seconds,
                                            CircleCounterViewDelegate* delegate);
    // A countdown that has run out goes, and tells nobody more.
    static void dismissCountdown(CircleCounterView* view);
    // From here on the selection's shade covers none of the recorded pixels.
    // Shades that paint a still picture of the screen (no compositor) would
    // hide the live screen around it: the selection's keeps only its frame and
    // the others go.
    static void uncoverSelection(const QList<PZClipShadeWindow*>& shades, PZClipShadeWindow* shade,
                                 FNResizeableCropOverlayView* overlay);
    // Stops the fading and the countdown and lets go of both toolbars; each is told nothing more.
    static void takeDown(QPointer<QVariantAnimation>& dimming, QPointer<CircleCounterView>& countdown,
                         QPointer<PZRecordToolbarViewController>& startToolbar,
                         std::unique_ptr<PZRecordToolbarWindowController>& toolbar);
};
