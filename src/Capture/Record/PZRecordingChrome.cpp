/*
 * Holds the separate steps that turn a selection on screen into a running recording's display and
 * take it down again. It keeps no state: what a step creates is returned to the caller, who holds
 * the pointers and passes them to takeDown at the end. Delegates are cleared before their views or
 * toolbars go, so a late signal does not reach a recorder that has finished. Deletions are
 * deferred to the event loop, which lets a step be called from a handler of the object it removes.
 */
#include "Capture/Record/PZRecordingChrome.h"

#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Record/PZRecordScreenRules.h"
#include "Capture/Record/PZRecordToolbarViewController.h"
#include "Capture/Record/PZRecordToolbarWindowController.h"
#include "Platform/WindowSystem.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/CircleDownCounter.h"
#include "Helpers/Views/PZButton.h"

#include <QFont>
#include <QScreen>
#include <QVariantAnimation>
#include <QWidget>

void PZRecordingChrome::freezeSelection(const QList<PZClipShadeWindow*>& shades, PZRecordToolbarViewController* start,
                                        FNResizeableCropOverlayView* overlay)
{
    for (PZClipShadeWindow* shade : shades)
        shade->setIgnoresMouseEvents(true);
    // The focus is looked up in the whole top-level window that holds the start toolbar, and may
    // be on none of its widgets.
    if (QWidget* focus = start->window()->focusWidget())
        focus->clearFocus();
    overlay->cropBorderView()->setHideHandleRect(true);
}

std::unique_ptr<PZRecordToolbarWindowController> PZRecordingChrome::showToolbarInPlaceOf(
    PZButton* start, PZRecordToolbarWindowControllerDelegate* delegate)
{
    // The button's place is taken in screen coordinates because the bar is a window of its own.
    // QRect::bottom() is the last row inside, hence the + 1 below: a button 30 high at y 100 has
    // its bottom at 129, and a bar 40 high goes to 129 + 1 - 40 = 90.
    const QRect startRect(start->mapToGlobal(QPoint(0, 0)), start->size());
    start->hide();
    auto toolbar = std::make_unique<PZRecordToolbarWindowController>();
    toolbar->setDelegate(delegate);
    QWidget* bar = toolbar->window();
    // Where the start button was: the bars share their bottom left corner.
    bar->move(startRect.left(), startRect.bottom() + 1 - bar->height());
    bar->show();
    bar->raise();
    return toolbar;
}

QVariantAnimation* PZRecordingChrome::dim(FNResizeableCropOverlayView* overlay, qreal alpha, int ms, QObject* owner)
{
    auto* dimming = new QVariantAnimation(owner);
    dimming->setDuration(ms);
    // Starting from the present alpha avoids a jump when the shade is already partly dimmed.
    dimming->setStartValue(overlay->overlayAlpha());
    dimming->setEndValue(alpha);
    // The animation belongs to the owner and can outlive the overlay, so each step checks that the
    // overlay is still there.
    QPointer<FNResizeableCropOverlayView> shaded(overlay);
    QObject::connect(dimming, &QVariantAnimation::valueChanged, owner, [shaded](const QVariant& value) {
        if (shaded)
            shaded->setOverlayAlpha(value.toReal());
    });
    // The animation is deleted once it ends or is stopped, so the caller should hold the result in
    // a QPointer, as takeDown expects.
    dimming->start(QAbstractAnimation::DeleteWhenStopped);
    return dimming;
}

CircleCounterView* PZRecordingChrome::showCountdown(FNResizeableCropOverlayView* overlay, float seconds,
                                                    CircleCounterViewDelegate* delegate)
{
    QWidget* content = overlay ? overlay->contentView() : nullptr;
    if (!content)
        return nullptr;
    const int side = PZRecordScreenRules::countdownSide(content->size());
    CircleCounterView* counter = CircleDownCounter::showCircleDownWithSeconds(seconds, content, QSizeF(side, side), 0);
    if (!counter)
        return nullptr;
    counter->setDelegate(delegate);
    counter->setNumberColor(Qt::white);
    QFont font(QStringLiteral("Courier"));
    font.setBold(true);
    font.setPixelSize(60);
    counter->setNumberFont(font);
    counter->setCircleColor(Qt::white);
    counter->setCircleBorderWidth(10);
    return counter;
}

void PZRecordingChrome::dismissCountdown(CircleCounterView* view)
{
    if (!view)
        return;
    // The delegate is cleared first, so that nothing the view does before its deferred deletion is
    // reported.
    view->setDelegate(nullptr);
    view->hide();
    view->deleteLater();
}

void PZRecordingChrome::uncoverSelection(const QList<PZClipShadeWindow*>& shades, PZClipShadeWindow* shade,
                                         FNResizeableCropOverlayView* overlay)
{
    for (PZClipShadeWindow* each : shades)
        if (each != shade && each->paintsBackdrop())
            each->hide();
    if (shade && overlay && overlay->contentView()) {
        const QRect selection = overlay->contentView()->geometry();
        // The mask is the frame's rectangle less the selection: a 120 by 90 frame centred on a 100
        // by 70 selection leaves a ring 10 pixels wide, and the rest of the shade is cut away. A
        // shade without a backdrop stays whole and is told which rectangle to leave uncovered.
        if (shade->paintsBackdrop() && overlay->cropBorderView())
            shade->setMask(QRegion(overlay->cropBorderView()->geometry()) - QRegion(selection));
        else
            shade->setUncoveredRect(selection);
    }
    WindowSystem::sync();
}

void PZRecordingChrome::takeDown(QPointer<QVariantAnimation>& dimming, QPointer<CircleCounterView>& countdown,
                                 QPointer<PZRecordToolbarViewController>& startToolbar,
                                 std::unique_ptr<PZRecordToolbarWindowController>& toolbar)
{
    // Stopping also deletes the animation when it came from dim().
    if (dimming)
        dimming->stop();
    if (countdown) {
        // The countdown is detached and the caller's pointer cleared; the view itself is not
        // deleted here.
        countdown->setDelegate(nullptr);
        countdown = nullptr;
    }
    if (startToolbar)
        startToolbar->deleteLater();
    startToolbar = nullptr;
    if (toolbar) {
        toolbar->setDelegate(nullptr);
        toolbar->close();
        // release() leaves the caller's pointer null, so a second takeDown skips the toolbar, and
        // deleteLater() lets a click handler of its own button finish first.
        toolbar.release()->deleteLater();
    }
}
