/*
 * Runs one screen clip from the request to the hand-off of its picture. clipRectangleScreen clears
 * what is left of an earlier clip and shows the shades, at once or when a desktop picture arrives;
 * Escape, the area button or the full-screen button then ends the selection. Hidden shades go to
 * the keeper, and the next clip asks for them back. The full-screen steps run from an animation
 * and timers, so they compare m_generation with the number they started under and drop out once it
 * has moved on. A finished clip tells the delegate before it hands off the picture.
 */
#include "Capture/Clip/PZClipScreenController.h"

#include <QFileDialog>

#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/PZClipGeometry.h"
#include "Capture/Clip/PZClipScreenControllerDelegate.h"
#include "Capture/Shades/PZClipShadeSetup.h"
#include "Capture/Shades/PZClipShadeWindow.h"
#include "Capture/Clip/PZClipToolbarViewController.h"
#include "Platform/WindowSystem.h"
#include "Helpers/Categories/ImageScreenshot.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/EventMonitor.h"
#include "Platform/ScreenAccess.h"
#include "Platform/ScreenCapture.h"
#include "Platform/ScreenPictureSource.h"
#include "Platform/Sound.h"
#include "Transfer/PZUploadFileWindowController.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

PZClipScreenController::PZClipScreenController(PZClipScreenControllerDelegate* delegate, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_audioPlayer(new Sound(QStringLiteral("1356"), QStringLiteral("wav"), this))
{
}

PZClipScreenController::~PZClipScreenController()
{
    // The monitor's handler captures this, so it goes first. The list holds only shades now in
    // use; hidden ones belong to m_keptShades, and keep() empties the list it is given, so no
    // window is deleted twice.
    removeEventMonitor();
    qDeleteAll(m_shadeWindows);
    m_shadeWindows.clear();
}

QScreen* PZClipScreenController::mainScreen()
{
    // focusWindow() knows only this application's windows. With none focused, or with one on a
    // screen that isOnCaptureRoot refuses, the primary screen is taken.
    const QWindow* focus = QGuiApplication::focusWindow();
    if (focus && focus->screen() && WindowSystem::isOnCaptureRoot(focus->screen()))
        return focus->screen();
    return QGuiApplication::primaryScreen();
}

void PZClipScreenController::clipRectangleScreen(QScreen* screen)
{
    PZ_LOG_ENTRY();
    // A second request while a selection is shown starts afresh instead of
    // piling a second set of shades and a second key monitor on the first.
    ++m_generation;
    // The raised generation turns away timers that a finished animation has already queued; the
    // stop ends one still running, which would go on changing the old overlay's frame.
    if (m_animation)
        m_animation->stop();
    removeEventMonitor();
    // Shades that take over from shown ones show the same pictures: what lay
    // under those has not been drawn again yet.
    QHash<QScreen*, QImage> shown;
    for (const PZClipShadeWindow* shade : std::as_const(m_shadeWindows)) {
        if (shade->paintsBackdrop() && shade->targetScreen())
            shown.insert(shade->targetScreen(), shade->backdrop());
    }
    // Comes after the pictures are collected, because it empties m_shadeWindows.
    removeShadeWindows();
    m_cropOverlayView = nullptr;
    m_mainShadeWindow = nullptr;
    m_screen = screen;

    // A Wayland desktop lets no X client read the screen: the shades paint a
    // picture the Screenshot portal takes first, before any shade shows.
    if (ScreenAccess::forSession().picturesTakenFirst && !coversEveryScreen(shown)) {
        // The shades now wait for the source's taken signal, which shows them on m_screen.
        takeDesktopPicture();
        return;
    }
    showShades(screen, shown);
}

bool PZClipScreenController::coversEveryScreen(const QHash<QScreen*, QImage>& pictures)
{
    // A screen missing from the hash yields a null image, so it counts the same as a null picture.
    // With two screens and a picture of one, the result is false and the whole desktop is taken
    // anew.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (pictures.value(screen).isNull())
            return false;
    }
    return true;
}

void PZClipScreenController::takeDesktopPicture()
{
    // Set before take(), so that even an answer arriving within that call would be accepted.
    m_awaitingPicture = true;
    // Made and connected once, then reused: connecting again for each clip would show the shades
    // several times for one answer.
    if (!m_desktopPicture) {
        m_desktopPicture = ScreenPictureSource::forSession(this);
        connect(m_desktopPicture, &ScreenPictureSource::taken, this, [this](const QHash<QScreen*, QImage>& pictures) {
            if (!m_awaitingPicture)
                return;
            m_awaitingPicture = false;
            // Reads m_screen when the answer comes. If a clip was asked for on one screen and then
            // on another while waiting, the selection opens on the second.
            showShades(m_screen, pictures);
        });
        connect(m_desktopPicture, &ScreenPictureSource::failed, this, [this](const QString& reason) {
            if (!m_awaitingPicture)
                return;
            m_awaitingPicture = false;
            PZ_LOG_ERROR("the screen could not be taken through the desktop portal: %@", reason);
            if (m_delegate)
                m_delegate->clipScreenControllerDidCliped(this);
        });
    }
    // A request while one is under way is served by its answer.
    m_desktopPicture->take();
}

void PZClipScreenController::showShades(QScreen* screen, const QHash<QScreen*, QImage>& shown)
{
    // Under a translucent shade the clip is taken from the screen, composed
    // without our windows, which the server keeps from then on. A shade that
    // paints its own picture is clipped from it: the server need not keep
    // every window's picture, which slows every window that maps.
    if (ScreenCapture::shared().isAvailable() && WindowSystem::hasCompositor(screen))
        ScreenCapture::shared().prepare();

    // The second callback holds `shown` by reference, so it must not be called after showShades
    // returns. Kept shades are offered for the current screens; take() gives an empty list when
    // they do not fit.
    const PZClipShadeSetup setup(
        screen,
        [this] {
            auto* toolbar = new PZClipToolbarViewController();
            toolbar->setDelegate(this);
            m_toolbarViewController = toolbar;
            return toolbar;
        },
        [&shown](FNResizeableCropOverlayView* overlay) {
            auto* shade = qobject_cast<PZClipShadeWindow*>(overlay->window());
            if (shade && shown.contains(shade->targetScreen()))
                shade->setBackdrop(shown.value(shade->targetScreen()));
        },
        m_keptShades.take(QGuiApplication::screens()));
    m_shadeWindows = setup.shades();
    m_mainShadeWindow = setup.mainShade();
    m_cropOverlayView = setup.mainOverlay();
    // The function goes on regardless, so that the monitor below is in place and Escape can still
    // end the clip.
    if (!m_mainShadeWindow)
        PZ_LOG_ERROR("the screen asked for is not among the screens: every screen stays dimmed until Escape");

    // This overwrites m_eventMonitor, so an earlier monitor must already be removed;
    // clipRectangleScreen does that before either way of getting here.
    m_eventMonitor = EventMonitor::addLocalMonitor(
        {QEvent::KeyPress}, [this](QObject*, QEvent* event) { return handleKey(event); }, this);
}

bool PZClipScreenController::handleKey(QEvent* event)
{
    // The cast holds because the monitor is added for KeyPress alone.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape)
        return false;
    // A repeat also returns true but cancels nothing, so an Escape already held down when the
    // shades appear does not close them.
    if (!key->isAutoRepeat())
        cancelSelection();
    return true;
}

void PZClipScreenController::cancelSelection()
{
    PZ_LOG_ENTRY();
    ++m_generation;
    m_awaitingPicture = false;
    removeShadeWindows();
    removeEventMonitor();
    // Kept shades are hidden rather than deleted, so the pointer is cleared by hand.
    m_cropOverlayView = nullptr;
    // The delegate is looked up when the timer fires, so one set in the meantime gets the report.
    // The timer has this as its context and does not fire after the controller is gone.
    QTimer::singleShot(kCancelReportDelayMs, this, [this] {
        if (m_delegate)
            m_delegate->clipScreenControllerDidCliped(this);
    });
}

void PZClipScreenController::removeEventMonitor()
{
    EventMonitor::removeMonitor(m_eventMonitor);
}

void PZClipScreenController::removeShadeWindows()
{
    // keep() empties the list, so isSelecting() turns false here. With no shades in use, nothing
    // happens and shades kept earlier stay.
    m_keptShades.keep(m_shadeWindows);
}

void PZClipScreenController::clipToolbarViewControllerClipScreenArea(PZClipToolbarViewController*)
{
    PZ_LOG_ENTRY();
    removeEventMonitor();
    if (!m_cropOverlayView || !m_cropOverlayView->contentView() || !m_mainShadeWindow) {
        PZ_LOG_ERROR("no selection to clip");
        return;
    }
    ++m_generation;
    // The selection, window number and picture are all read while the shade is still up; only then
    // is it hidden.
    const QWidget* content = m_cropOverlayView->contentView();
    const QRect selection(content->mapToGlobal(QPoint(0, 0)), content->size());
    const QList<quint32> except{m_mainShadeWindow->windowNumber()};
    const QRect area = PZClipGeometry::clipRect(selection);
    QImage image = m_mainShadeWindow->pictureOf(area);
    removeShadeWindows();
    playClipSound();
    // A null image means the shade had no picture to give, so the area is read from the screen,
    // with the shade's window named as one to leave out.
    if (image.isNull())
        image = ImageScreenshot::imageRectangleScreen(area, except);
    if (m_delegate)
        m_delegate->clipScreenControllerDidCliped(this);
    handOffImage(image);
}

void PZClipScreenController::clipToolbarViewControllerClipScreenFull(PZClipToolbarViewController*)
{
    PZ_LOG_ENTRY();
    // From here on Escape no longer cancels: the animation runs through to the picture.
    removeEventMonitor();
    if (!m_cropOverlayView) {
        PZ_LOG_ERROR("no selection to clip");
        return;
    }
    // Pressed twice during the animation, the button gives the runs, say, 5 and 6. When the first
    // one finishes, 5 no longer equals 6 and it stops before touching the shades; only the second
    // takes a picture.
    const int generation = ++m_generation;
    // The selection grows to the whole screen first; then the shade goes and
    // the picture is taken on the next turns of the loop.
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kFullScreenAnimationMs);
    animation->setStartValue(m_cropOverlayView->contentFrame());
    animation->setEndValue(PZClipGeometry::fullScreenFrame(m_cropOverlayView->size()));
    QPointer<FNResizeableCropOverlayView> overlay = m_cropOverlayView;
    connect(animation, &QVariantAnimation::valueChanged, this, [overlay](const QVariant& value) {
        if (overlay)
            overlay->setContentFrame(value.toRectF());
    });
    connect(animation, &QVariantAnimation::finished, this, [this, generation] {
        QTimer::singleShot(0, this, [this, generation] {
            if (generation != m_generation)
                return;
            // Read before the shades are hidden. It stays null if the shade or the screen has
            // gone, and finishFullScreenClip then reads the screen itself.
            const QImage shown = m_mainShadeWindow && m_screen ? m_mainShadeWindow->pictureOf(m_screen->geometry()) : QImage();
            removeShadeWindows();
            // A further turn of the loop lets the hiding be processed before the screen is read.
            // The generation is checked again because a new clip may begin in between.
            QTimer::singleShot(0, this, [this, generation, shown] {
                if (generation == m_generation)
                    finishFullScreenClip(shown);
            });
        });
    });
    m_animation = animation;
    // The animation deletes itself when it stops; m_animation is a QPointer and then reads null,
    // which clipRectangleScreen relies on.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PZClipScreenController::finishFullScreenClip(const QImage& shown)
{
    // The chosen screen may have been unplugged during the animation. With no screen at all the
    // image stays null: the delegate is still told, and handOffImage stops there.
    QScreen* screen = m_screen ? m_screen.data() : QGuiApplication::primaryScreen();
    QImage image = shown;
    if (image.isNull() && screen)
        image = ImageScreenshot::imageRectangleScreen(screen->geometry(), {});
    if (m_delegate)
        m_delegate->clipScreenControllerDidCliped(this);
    // Here the sound comes after the picture.
    playClipSound();
    handOffImage(image);
}

void PZClipScreenController::playClipSound()
{
    // A sound that cannot play is only logged; the clip carries on.
    if (!m_audioPlayer->play())
        PZ_LOG("the clip sound is not played: %@", m_audioPlayer->unavailableReason());
}

void PZClipScreenController::handOffImage(const QImage& image)
{
    if (image.isNull()) {
        // Nothing to save: an empty save-to-binder window would only fail later.
        PZ_LOG_ERROR("the screen could not be taken; no save-to-binder window");
        return;
    }
    emit imageCaptured(image);
    if (m_uploadFileWindowController)
        m_uploadFileWindowController->setUploadImage(image);
    else
        m_uploadFileWindowController = new PZUploadFileWindowController(image, this);
    // Set at every hand-off, so a manager given after the window was made still reaches it.
    m_uploadFileWindowController->setUploadRequestManager(m_uploadRequestManager);
    m_uploadFileWindowController->show();
}

void PZClipScreenController::showUploadWindowToFront()
{
    if (m_uploadFileWindowController)
        m_uploadFileWindowController->raiseIfShown();
}
