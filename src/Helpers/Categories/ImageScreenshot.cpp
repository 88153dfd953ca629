/*
 * Takes pictures of the screen by working out a rectangle in global coordinates and passing it to
 * the shared ScreenCapture. An empty rectangle or a missing screen gives a null image before
 * anything is captured.
 */
#include "Helpers/Categories/ImageScreenshot.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Geometry.h"
#include "Platform/ScreenCapture.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QRect mainScreenFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

}  // namespace

QImage ImageScreenshot::imageRectangleScreen(const QRect& rect, const QList<quint32>& exceptWinodws)
{
    if (rect.isNull() || rect.isEmpty())
        return {};
    ScreenCapture& capture = ScreenCapture::shared();
    if (!capture.isAvailable()) {
        PZ_LOG_ERROR("no X11 display to take the screen from");
        return {};
    }
    QImage image = capture.imageRectangleScreen(rect, exceptWinodws);
    // Read straight after the grab, because the flag belongs to the shared object and describes
    // its latest capture.
    if (capture.lastCaptureHidWindows())
        PZ_LOG("no Composite extension on the X server: our windows were hidden for the grab");
    return image;
}

QImage ImageScreenshot::imageFullScreen()
{
    // Starts as a null rectangle, which leaves a union unchanged; two 1920x1080 screens side by
    // side give 3840x1080.
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all |= screen->geometry();
    if (all.isEmpty())
        return {};
    QImage image = ScreenCapture::shared().grabRect(all);
    const QScreen* main = QGuiApplication::primaryScreen();
    const qreal ratio = main ? main->devicePixelRatio() : 1.0;
    image.setDevicePixelRatio(ratio > 0 ? ratio : 1.0);
    return image;
}

QImage ImageScreenshot::imageMainFullScreen()
{
    const QRect frame = mainScreenFrame();
    return frame.isEmpty() ? QImage() : ScreenCapture::shared().grabRect(frame);
}

QImage ImageScreenshot::imageMainScreenForRect(const QRect& bottomLeftRect)
{
    const QRect frame = mainScreenFrame();
    if (frame.isEmpty() || bottomLeftRect.isEmpty())
        return {};
    // The flip gives a position within the main screen, so its corner is added afterwards: on a
    // 1080-high screen, y 100 with height 200 becomes y 780.
    return ScreenCapture::shared().grabRect(flipRect(bottomLeftRect, frame.height()).translated(frame.topLeft()));
}
