#pragma once
// A window of its own for choosing a region: borderless, see-through, above
// the other windows, holding a crop overlay around a given rectangle or around
// a process's front window. A chosen region gets an orange frame (or the
// window goes), and a countdown can run on that frame.
#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZCropOverlayWindowDelegate.h"
#include "Helpers/Utilities/PZDelegatePointer.h"
#include "Helpers/Views/CircleCounterViewDelegate.h"
#include "Helpers/Views/PZIndicatorView.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class PZCropOverlayWindow : public QWidget, public CircleCounterViewDelegate {
    Q_OBJECT
public:
    static constexpr float kCountdownSeconds = 4;
    static constexpr int kCounterWidth = 200;
    static constexpr int kCounterHeight = 220;

    // `frame` in global coordinates; shown, made key and brought to the front.
    explicit PZCropOverlayWindow(const QRect& frame, QWidget* parent = nullptr);
    ~PZCropOverlayWindow() override;

    void setActionsdelegate(PZCropOverlayWindowDelegate* delegate) { m_actionsdelegate = delegate; }
    PZCropOverlayWindowDelegate* actionsdelegate() const { return m_actionsdelegate.get(); }
    // Whether a chosen region is framed (true) or the window goes (false).
    void setShowInteratorFrame(bool show) { m_showInteratorFrame = show; }
    bool showInteratorFrame() const { return m_showInteratorFrame; }
    FNResizeableCropOverlayView* cropOverlayView() const { return m_cropOverlayView; }
    PZIndicatorView* indicatorView() const { return m_indicatorView; }

    // `rect` in global coordinates. The window's own frame is taken at once as
    // the region; any other rectangle starts a selection the user adjusts.
    void showCropOverlayWithFrame(const QRectF& rect);
    // The selection starts around the front window of process `pid`.
    void showCropOverlayWithPid(qint32 pid);
    // A countdown from 4 on the frame of the chosen region; nothing without one.
    void showCircleDownCounter();
    void destroyFrame();
    // False once the window lets the pointer through to what lies below.
    bool takesMouseEvents() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }

    // A region was chosen, `rect` in global coordinates.
    void resizeableCropOverlayViewDidSelectedRect(FNResizeableCropOverlayView* overlay, const QRectF& rect);
    void resizeableCropOverlayViewCancleSelected(FNResizeableCropOverlayView* overlay);
    // CircleCounterViewDelegate
    void counterDownFinished(CircleCounterView* view) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adoptOverlay(FNResizeableCropOverlayView* overlay);
    void frameRegion(const QRectF& rect);
    void ignoreMouseEvents();
    QRect localRect(const QRectF& rect) const;

    PZDelegatePointer<PZCropOverlayWindowDelegate> m_actionsdelegate;
    bool m_showInteratorFrame = false;
    QPointer<FNResizeableCropOverlayView> m_cropOverlayView;
    QPointer<PZIndicatorView> m_indicatorView;
};
