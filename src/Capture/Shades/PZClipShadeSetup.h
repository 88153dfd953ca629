#pragma once
// Shades every screen for a selection: a shade window per screen, the chosen
// screen's holding the selection with a toolbar inside it. That one ends up
// key and in front, with the keyboard on its overlay.
#include <QList>
#include <functional>

class FNResizeableCropOverlayView;
class PZClipShadeWindow;
class QScreen;
class QWidget;

class PZClipShadeSetup {
public:
    // `makeToolbar` is asked once, for the chosen screen; `overlayMade` hears
    // every screen's overlay as it is made. `kept`, when it holds a shade for
    // each screen in their order, are shown again instead of new ones.
    PZClipShadeSetup(QScreen* mainScreen, const std::function<QWidget*()>& makeToolbar,
                     const std::function<void(FNResizeableCropOverlayView*)>& overlayMade = {},
                     const QList<PZClipShadeWindow*>& kept = {});

    const QList<PZClipShadeWindow*>& shades() const { return m_shades; }
    // Null when `mainScreen` is not among the screens.
    PZClipShadeWindow* mainShade() const { return m_mainShade; }
    FNResizeableCropOverlayView* mainOverlay() const { return m_mainOverlay; }

private:
    QList<PZClipShadeWindow*> m_shades;
    PZClipShadeWindow* m_mainShade = nullptr;
    FNResizeableCropOverlayView* m_mainOverlay = nullptr;
};
