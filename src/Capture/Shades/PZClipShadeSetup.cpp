/*
 * Gives each screen a shade, new or kept, and builds the selection on the chosen screen alone.
 * Each shade starts its screen copy before it is shown. The main shade is made key a second time
 * after the loop, because the shade made key last keeps the keyboard.
 */
#include "Capture/Shades/PZClipShadeSetup.h"

#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipGeometry.h"
#include "Capture/Shades/PZClipShadeWindow.h"

#include <QGuiApplication>
#include <QScreen>

PZClipShadeSetup::PZClipShadeSetup(QScreen* mainScreen, const std::function<QWidget*()>& makeToolbar,
                                   const std::function<void(FNResizeableCropOverlayView*)>& overlayMade,
                                   const QList<PZClipShadeWindow*>& kept)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Reuse is all or nothing: kept shades are matched to screens by index, so a differing count
    // means new ones throughout.
    const bool reuse = kept.size() == screens.size();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen* each = screens.at(i);
        PZClipShadeWindow* shade = reuse ? kept.at(i) : new PZClipShadeWindow(each);
        // The server copies the screen while the toolbar and overlay are made.
        shade->startScreenCopy();
        FNResizeableCropOverlayView* overlay = shade->cropOverlayView();
        if (overlayMade)
            overlayMade(overlay);
        if (each == mainScreen) {
            m_mainOverlay = overlay;
            m_mainShade = shade;
            overlay->showCropOverlayWithFrame(PZClipGeometry::initialSelection(each->geometry().size()), makeToolbar());
        }
        shade->makeKeyAndOrderFront();
        m_shades.append(shade);
    }
    if (m_mainShade) {
        m_mainShade->makeKeyAndOrderFront();
        m_mainOverlay->setFocus(Qt::ActiveWindowFocusReason);
    }
}
