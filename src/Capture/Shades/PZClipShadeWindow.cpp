#include "Capture/Shades/PZClipShadeWindow.h"

#include "Capture/Shades/FNResizeableCropOverlayView.h"
#include "Capture/Shades/FNCropBorderView.h"
#include "Capture/Shades/FNCropHandles.h"
#include "Capture/Shades/PZClipBackdrop.h"
#include "Capture/Shades/PZShadeStacking.h"
#include "Platform/WindowSystem.h"
#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/MemoryPages.h"
#include "Threading/ParallelFor.h"
#include "Platform/RootSharedMemory.h"
#include "Platform/ScreenAccess.h"
#include "Platform/ScreenCapture.h"
#include "Platform/ServerScreenCopy.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

QPointer<PZClipShadeWindow>& keyShade()
{
    static QPointer<PZClipShadeWindow> shade;
    return shade;
}

// Sets the unused top byte of 32-bit pixels, in place.
void makeOpaque(QImage& image)
{
    if (image.depth() != 32)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        RootSharedMemory::copyOpaque(row, row, image.width());
    }
}

}  // namespace

PZClipShadeWindow::PZClipShadeWindow(QScreen* screen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_screen(screen)
{
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    m_paintsBackdrop = !WindowSystem::hasCompositor(screen);
    if (m_paintsBackdrop) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    } else {
        setAttribute(Qt::WA_TranslucentBackground);
    }

    makeOverlay();
}

void PZClipShadeWindow::makeOverlay()
{
    m_overlay = new FNResizeableCropOverlayView(this);
    m_overlay->setGeometry(rect());
    if (m_paintsBackdrop)
        m_overlay->installEventFilter(this);
}

bool PZClipShadeWindow::fitsScreen(QScreen* screen) const
{
    const QWindow* window = windowHandle();
    return screen && m_screen == screen && window && window->screen() == screen && geometry() == screen->geometry()
        && m_paintsBackdrop == !WindowSystem::hasCompositor(screen);
}

void PZClipShadeWindow::resetOverlay()
{
    delete m_overlay;
    makeOverlay();
    if (isVisible())
        m_overlay->show();
}

PZClipShadeWindow::~PZClipShadeWindow()
{
    PZShadeStacking::shared().unwatch(this);
}

void PZClipShadeWindow::setBackdrop(const QImage& picture)
{
    m_serverCopy.reset();
    m_serverDims = false;
    m_backdrop = picture;
    m_backdropOpaque = true;
}

QImage PZClipShadeWindow::backdrop() const
{
    takePicture(nullptr);
    makeBackdropOpaque();
    return m_backdrop;
}

void PZClipShadeWindow::makeBackdropOpaque() const
{
    if (m_backdropOpaque)
        return;
    m_backdropOpaque = true;
    makeOpaque(m_backdrop);
}

QImage PZClipShadeWindow::pictureOf(const QRect& rect) const
{
    takePicture(nullptr);
    if (m_backdrop.isNull() || !m_screen)
        return {};
    const QRect part = rect.translated(-m_screen->geometry().topLeft());
    if (part.isEmpty() || !m_backdrop.rect().contains(part))
        return {};
    // A small part is copied rather than hold the whole picture; a large one
    // shares its memory.
    if (m_backdrop.depth() != 32 || qint64(part.width()) * part.height() * 2 < qint64(m_backdrop.width()) * m_backdrop.height()) {
        QImage copy = m_backdrop.copy(part);
        if (!m_backdropOpaque)
            makeOpaque(copy);
        return copy;
    }
    makeBackdropOpaque();
    if (part == m_backdrop.rect())
        return m_backdrop;
    auto* whole = new QImage(m_backdrop);
    const uchar* bits = whole->constBits() + qsizetype(part.y()) * whole->bytesPerLine() + qsizetype(part.x()) * 4;
    return QImage(
        bits, part.width(), part.height(), whole->bytesPerLine(), whole->format(),
        [](void* info) { delete static_cast<QImage*>(info); }, whole);
}

void PZClipShadeWindow::showEvent(QShowEvent* event)
{
    m_serverDims = false;
    m_serverFrameShown = false;
    // Taken before the window maps, so the shade is not in it.
    if (m_serverCopy && !m_serverCopy->isFinished()) {
        // Started by startScreenCopy().
        m_serverDims = m_serverCopy->finish();
        if (!m_serverDims) {
            m_serverCopy.reset();
            takeScreenNow();
        }
    } else if (m_paintsBackdrop && m_backdrop.isNull() && m_screen && WindowSystem::isOnCaptureRoot(m_screen)
               && ScreenCapture::shared().isAvailable()) {
        // Into memory a recent clip left, the grab is quick and the paint
        // needs no later fetch; into fresh memory it is slow, and the copy
        // in the server shows the shade sooner.
        if (RootSharedMemory::holdsIdleSegmentFor(m_screen->geometry().size())) {
            takeScreenNow();
            m_serverDims = true;
        } else {
            m_serverCopy = std::make_unique<ServerScreenCopy>(m_screen->geometry());
            m_serverDims = !m_serverCopy->isNull();
            if (!m_serverDims) {
                m_serverCopy.reset();
                takeScreenNow();
            }
        }
    }
    QWidget::showEvent(event);
    // Over every window while shown, also those that map later.
    PZShadeStacking::shared().watch(this);
}

bool PZClipShadeWindow::takesServerCopy() const
{
    return m_paintsBackdrop && m_backdrop.isNull() && m_screen && WindowSystem::isOnCaptureRoot(m_screen)
        && ScreenCapture::shared().isAvailable() && !RootSharedMemory::holdsIdleSegmentFor(m_screen->geometry().size());
}

void PZClipShadeWindow::startScreenCopy()
{
    if (isVisible() || m_serverCopy || !takesServerCopy())
        return;
    m_serverCopy = std::make_unique<ServerScreenCopy>(m_screen->geometry(), ServerScreenCopy::Wait::Later);
    if (m_serverCopy->isNull())
        m_serverCopy.reset();
}

void PZClipShadeWindow::takeKeyboard()
{
    WindowSystem::setInputFocus(winId());
    // Hidden, the window stopped being Qt's active one, but Qt still takes it
    // for the focused one until it has handled the focus leaving; shown again
    // before that, the focus coming back is no change to Qt, and nothing
    // would make the window active again.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
    // Through XWayland the compositor's window manager puts the X focus back
    // where it had it, so a window of ours without its frame never holds it;
    // the compositor gives the shade its keyboard on the map, and the grab
    // brings those keys here.
    if (ScreenAccess::forSession().focusTakenBack)
        grabKeyboard();
}

void PZClipShadeWindow::hideEvent(QHideEvent* event)
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    PZShadeStacking::shared().unwatch(this);
    QWidget::hideEvent(event);
}

void PZClipShadeWindow::takeScreenNow()
{
    fetchBackdrop([this] { return ScreenCapture::shared().grabRect(m_screen->geometry(), ScreenCapture::TopByte::AsServed); },
                  windowBuffer());
}

void PZClipShadeWindow::takePicture(QImage* buffer) const
{
    if (!m_serverCopy)
        return;
    fetchBackdrop([this] { return m_serverCopy->picture(false); }, buffer);
    m_serverCopy.reset();
}

void PZClipShadeWindow::fetchBackdrop(const std::function<QImage()>& fetch, QImage* buffer) const
{
    // A new window's buffer is fresh memory, which the first paint would
    // take a page at a time; its pages are taken while the server writes
    // the picture and this thread only waits.
    parallelFor(buffer ? 2 : 1, [this, &fetch, buffer](int part) {
        if (part == 0) {
            m_backdrop = fetch();
            m_backdropOpaque = false;
        } else {
            MemoryPages::populateInParts(buffer->bits(), size_t(buffer->sizeInBytes()), 3);
        }
    });
}

void PZClipShadeWindow::showServerFrame()
{
    if (!m_serverDims || m_serverFrameShown || !isVisible())
        return;
    m_serverFrameShown = true;
    // The map went through Qt's connection, the dimming goes through ours.
    WindowSystem::sync();
    const QWidget* content = m_overlay->contentView();
    const QRect clear = content ? content->geometry().translated(m_overlay->mapTo(this, QPoint())) : QRect();
    WindowSystem::dimInPlace(winId(), rect(), clear, m_overlay->overlayAlpha());
    showSelectionFirst();
}

void PZClipShadeWindow::showSelectionFirst()
{
    const QWidget* content = m_overlay->contentView();
    const QWidget* border = m_overlay->cropBorderView();
    if (!content || !border || border->isHidden() || !m_screen)
        return;
    // The frame with its handles, and the hint above it; the toolbar comes
    // with the first paint.
    QList<QWidget*> views{m_overlay->cropBorderView()};
    const QPoint offset = m_overlay->mapTo(this, QPoint());
    QRect part = border->geometry().translated(offset);
    if (QWidget* hint = m_overlay->indicatorField(); hint && !hint->isHidden()) {
        views << hint;
        part |= hint->geometry().translated(offset);
    }
    // Within the handles the server's frame shows the picture as the paint
    // will: only the ring around is drawn, a few strips.
    const int reach = int(FNCropHandles::handleSide) + 1;
    const QRect within = border->geometry().translated(offset).adjusted(reach, reach, -reach, -reach);
    const QRect clear = content->geometry().translated(offset);
    for (const QRect& strip : QRegion(part & rect()) - QRegion(within)) {
        const QImage picture = m_serverCopy ? m_serverCopy->pictureOf(strip) : m_backdrop.copy(strip);
        if (picture.size() != strip.size() || picture.depth() != 32)
            return;
        QImage frame(strip.size(), QImage::Format_RGB32);
        PZClipBackdrop::paint(frame, picture, QRegion(frame.rect()), clear.translated(-strip.topLeft()), m_overlay->overlayAlpha());
        for (QWidget* view : std::as_const(views)) {
            const QRect at = view->geometry().translated(offset);
            if (at.intersects(strip))
                view->render(&frame, at.topLeft() - strip.topLeft(), QRegion(), QWidget::DrawChildren);
        }
        WindowSystem::putPicture(winId(), frame, strip.topLeft());
    }
}

QImage* PZClipShadeWindow::windowBuffer()
{
    QBackingStore* store = backingStore();
    if (!store)
        return nullptr;
    // Of the size the first paint asks for, so that it finds this one.
    if (store->size() != size())
        store->resize(size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* buffer = static_cast<QImage*>(device);
    if (!PZClipBackdrop::canPaintInto(*buffer) || buffer->size() != size())
        return nullptr;
    return buffer;
}

void PZClipShadeWindow::makeKeyAndOrderFront()
{
    show();
    raise();
    // Of several shades only the one made key last keeps the keyboard. Qt
    // activates a window it has not seen mapped once the map comes back,
    // which may be after another shade was made key: such a shade takes the
    // keyboard as it maps (see eventFilter), and only while it is the key one.
    keyShade() = this;
    if (windowHandle() && windowHandle()->isExposed())
        activateWindow();
    if (m_serverDims && !m_serverFrameShown)
        showServerFrame();
    QWindow* window = windowHandle();
    if (window) {
        window->removeEventFilter(this);
        window->installEventFilter(this);
    }
    // Mapped now (the server's frame waited for the map): keys pressed
    // before the first paint come here too.
    if (m_serverFrameShown || (window && window->isExposed()))
        takeKeyboard();
}

quint32 PZClipShadeWindow::windowNumber() const
{
    return quint32(winId());
}

void PZClipShadeWindow::setIgnoresMouseEvents(bool ignore)
{
    m_ignoresMouseEvents = ignore;
    // On the window handle: the widget's own flag would hide and remap it.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, ignore);
}

void PZClipShadeWindow::setUncoveredRect(const QRect& rect)
{
    if (rect.isNull())
        clearMask();
    else
        setMask(QRegion(this->rect()) - QRegion(rect));
}

void PZClipShadeWindow::hideShades(const QList<PZClipShadeWindow*>& shades)
{
    if (shades.isEmpty())
        return;
    for (PZClipShadeWindow* shade : shades) {
        shade->hide();
        shade->m_serverCopy.reset();
        shade->m_serverDims = false;
        // Its picture goes now, not with the window: the capture that follows
        // may take the memory it held, and a shade shown again takes a new one.
        shade->m_backdrop = QImage();
        shade->m_backdropOpaque = true;
    }
    // A capture goes through a connection of its own: the server must have
    // taken the shades off before it looks.
    WindowSystem::sync();
}

void PZClipShadeWindow::removeShades(QList<PZClipShadeWindow*>& shades)
{
    hideShades(shades);
    for (PZClipShadeWindow* shade : std::as_const(shades))
        shade->deleteLater();
    shades.clear();
}

bool PZClipShadeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && keyShade() == this
        && windowHandle()->isExposed()) {
        takeKeyboard();
    }
    if (watched == m_overlay && event->type() == QEvent::Paint) {
        paintOverlayWithBackdrop(static_cast<QPaintEvent*>(event)->region());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PZClipShadeWindow::paintOverlayWithBackdrop(const QRegion& region)
{
    // The overlay's own painting clears the selection to transparent, which an
    // opaque window would show as black.
    const QWidget* content = m_overlay->contentView();
    const QRect clear = content ? content->geometry() : QRect();
    // Straight from the grab into the window's buffer, one pass.
    if (m_overlay->mapTo(this, QPoint()) == QPoint()) {
        if (QImage* buffer = windowBuffer()) {
            takePicture(buffer);
            PZClipBackdrop::paint(*buffer, m_backdrop, region, clear, m_overlay->overlayAlpha());
            return;
        }
    }
    takePicture(nullptr);
    QPainter painter(m_overlay);
    const QRect all = m_overlay->rect();
    if (m_backdrop.isNull())
        painter.fillRect(all, Qt::black);
    else
        painter.drawImage(all, m_backdrop);
    QRegion dimmed(all);
    if (content)
        dimmed -= clear;
    painter.setClipRegion(dimmed);
    painter.fillRect(all, QColor::fromRgbF(0, 0, 0, m_overlay->overlayAlpha()));
}
