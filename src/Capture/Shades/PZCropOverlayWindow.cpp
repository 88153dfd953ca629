/*
 * Puts up a window over a given frame in which a region is chosen, then either marks that region
 * or hides. The constructor already shows the window, so overlays and indicators are added to one
 * on screen and must be shown themselves. At most one overlay is held; where a chosen region is
 * marked, an indicator takes its place and the pointer passes through. Choice, cancel and
 * countdown end go to the delegate, which may be null.
 */
#include "Capture/Shades/PZCropOverlayWindow.h"

#include "Capture/Shades/FNCropCoordinates.h"
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Platform/WindowSystem.h"
#include "Helpers/Views/CircleCounterView.h"
#include "Helpers/Views/CircleDownCounter.h"
#include "Helpers/Views/PZIndicatorView.h"

#include <QEvent>
#include <QWindow>

PZCropOverlayWindow::PZCropOverlayWindow(const QRect& frame, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
{
    // Set before show(), which creates the native window: its alpha channel is settled then.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(frame);
    show();
    raise();
    activateWindow();
    // Without a window manager the keyboard comes only when we ask for it, once mapped.
    if (QWindow* window = windowHandle()) {
        // An X server refuses focus to a window not yet viewable, so the filter waits for the
        // first expose.
        window->installEventFilter(this);
        if (window->isExposed())
            WindowSystem::setInputFocus(winId());
    }
}

bool PZCropOverlayWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        // Once only, so a later expose does not take the keyboard back from another window.
        windowHandle()->removeEventFilter(this);
        WindowSystem::setInputFocus(winId());
    }
    return QWidget::eventFilter(watched, event);
}

PZCropOverlayWindow::~PZCropOverlayWindow()
{
    m_actionsdelegate = nullptr;
}

QRect PZCropOverlayWindow::localRect(const QRectF& rect) const
{
    // With the window at (100, 50), a global (150, 80) becomes (50, 30); fractions are rounded.
    return rect.translated(-QPointF(geometry().topLeft())).toRect();
}

void PZCropOverlayWindow::adoptOverlay(FNResizeableCropOverlayView* overlay)
{
    // Deleted at once, so this must not be reached from a signal of the old overlay.
    delete m_cropOverlayView;
    m_cropOverlayView = overlay;
    connect(overlay, &FNResizeableCropOverlayView::cancelSelected, this,
            &PZCropOverlayWindow::resizeableCropOverlayViewCancleSelected);
    overlay->show();
}

void PZCropOverlayWindow::showCropOverlayWithFrame(const QRectF& rect)
{
    // An exact match skips the overlay and is framed whatever m_showInteratorFrame says.
    if (rect == QRectF(geometry())) {
        frameRegion(rect);
        if (auto* delegate = m_actionsdelegate.get())
            delegate->cropOverlayWindowDidSelectedRect(this, rect);
        return;
    }
    const QRectF selection = FNCropCoordinates::widgetToView(QRectF(localRect(rect)), height());
    adoptOverlay(new FNResizeableCropOverlayView(this->rect(), selection, this));
}

void PZCropOverlayWindow::showCropOverlayWithPid(qint32 pid)
{
    adoptOverlay(new FNResizeableCropOverlayView(rect(), pid, this));
    setMouseTracking(true);
}

void PZCropOverlayWindow::resizeableCropOverlayViewDidSelectedRect(FNResizeableCropOverlayView* overlay,
                                                                   const QRectF& rect)
{
    Q_UNUSED(overlay)
    if (m_showInteratorFrame) {
        if (m_cropOverlayView) {
            m_cropOverlayView->hide();
            // Deleted later, since the overlay may still be running the call that led here; the
            // pointer is cleared now so that adoptOverlay() won't delete it again.
            m_cropOverlayView->deleteLater();
            m_cropOverlayView = nullptr;
        }
        frameRegion(rect);
    } else {
        hide();
    }
    if (auto* delegate = m_actionsdelegate.get())
        delegate->cropOverlayWindowDidSelectedRect(this, rect);
}

void PZCropOverlayWindow::frameRegion(const QRectF& rect)
{
    delete m_indicatorView;
    m_indicatorView = new PZIndicatorView(localRect(rect), this);
    m_indicatorView->show();
    ignoreMouseEvents();
}

void PZCropOverlayWindow::ignoreMouseEvents()
{
    // The attribute alone only steers Qt's own delivery; takesMouseEvents() reads it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The X server then hands the pointer to the windows below.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput);
}

void PZCropOverlayWindow::resizeableCropOverlayViewCancleSelected(FNResizeableCropOverlayView* overlay)
{
    Q_UNUSED(overlay)
    if (auto* delegate = m_actionsdelegate.get())
        delegate->cropOverlayWindowCancleSelected(this);
}

void PZCropOverlayWindow::showCircleDownCounter()
{
    // Without a framed region there is nothing to count down on.
    CircleCounterView* counter = CircleDownCounter::showCircleDownWithSeconds(
        kCountdownSeconds, m_indicatorView, QSizeF(kCounterWidth, kCounterHeight), 0);
    if (!counter)
        return;
    counter->setDelegate(this);
    counter->setNumberColor(Qt::white);
    counter->setCircleColor(Qt::white);
    counter->setCircleBorderWidth(10);
}

void PZCropOverlayWindow::counterDownFinished(CircleCounterView* view)
{
    // Cut off first, so that stop() cannot call back into this window.
    view->setDelegate(nullptr);
    view->stop();
    view->hide();
    // Detached, so that a delegate deleting this window does not destroy the view while its call
    // is still on the stack.
    view->setParent(nullptr);
    view->deleteLater();
    if (auto* delegate = m_actionsdelegate.get())
        delegate->cropOverlayWindowCircleDownCounterFinished(this);
}

void PZCropOverlayWindow::destroyFrame()
{
    hide();
}
