/*
 * Puts a shade window over each screen and shows it, all within the constructor. Only the main
 * screen's overlay gets an initial selection and a toolbar, and the overlayMade callback sees an
 * overlay before its shade is shown.
 */
#include "Capture/PZClipShadeSetup.h"

#include "Capture/FNResizeableCropOverlayView.h"
#include "Capture/PZClipGeometry.h"
#include "Capture/PZClipShadeWindow.h"

#include <QGuiApplication>
#include <QScreen>

PZClipShadeSetup::PZClipShadeSetup(QScreen* mainScreen, const std::function<QWidget*()>& makeToolbar,
                                   const std::function<void(FNResizeableCropOverlayView*)>& overlayMade)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* each : screens) {
        auto* shade = new PZClipShadeWindow(each);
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
    // Shades shown later in the loop may have taken the front and the focus, so the main one is
    // activated again.
    if (m_mainShade) {
        m_mainShade->makeKeyAndOrderFront();
        m_mainOverlay->setFocus(Qt::ActiveWindowFocusReason);
    }
}
