/*
 * Keeps a tray icon and its popover in step with the enabled, active, spinning and reminder
 * states. Setters store the state and go through redraw, which picks the image for it, and push,
 * which adds the reminder and hands image, text, highlight and tooltip to the status item. While
 * m_refresh is set, redraw leaves the shown image alone, so spinner frames stay up. Clicks toggle
 * the popover, whose close signal resets the state however it was closed. The focus flag and the
 * frame counter are shared by all instances in the process.
 */
#include "Popup/HUStatusItemPopup.h"

#include "Helpers/Utilities/PZLogTrace.h"
#include "Platform/Popover.h"
#include "Platform/StatusItem.h"
#include "Popup/HUStatusItemPopupRules.h"

#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

bool g_shouldBecomeKeyWindow = false;
int g_refreshCounter = 0;

constexpr int kRefreshIntervalMs = 200;
constexpr int kTextPixelSize = 14;

int measuredTextWidth(const QString& text)
{
    QFont font;
    font.setPixelSize(kTextPixelSize);
    return QFontMetrics(font).horizontalAdvance(text);
}

// The reminder dot sits in the icon's top right corner.
QImage withReminder(const QImage& icon, const QImage& reminder)
{
    if (icon.isNull() || reminder.isNull())
        return icon;
    // The painter works on a copy, so the stored icon stays without a dot. The conversion also
    // covers formats QPainter cannot paint on, such as indexed ones.
    QImage result = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Measured in logical units, so the dot sits alike on high-resolution icons: at a width of 22
    // it spans 9.9 to 21.4.
    const qreal width = result.deviceIndependentSize().width();
    painter.drawImage(QRectF(width - 12.1, 2, 11.5, 11.5), reminder);
    return result;
}

}  // namespace

HUStatusItemPopup::HUStatusItemPopup(QWidget* viewController, const QImage& image, const QImage& alternateImage,
                                     const QImage& disableImage, const QImage& reminderImage, QObject* parent)
    : QObject(parent)
    , m_reminderImage(reminderImage)
{
    PZ_LOG_ENTRY();
    m_popover = new Popover();
    connect(m_popover, &Popover::willShow, this, [this] {
        if (HUStatusItemPopupDelegate* d = delegate())
            d->statusItemPopupWillShow(this);
    });
    connect(m_popover, &Popover::didShow, this, [this] {
        if (HUStatusItemPopupDelegate* d = delegate())
            d->statusItemPopupDidShow(this);
    });
    connect(m_popover, &Popover::didClose, this, &HUStatusItemPopup::popoverDidClose);
    setViewController(viewController);

    // m_statusItem is still null here, so the redraw that ends each of these setters returns
    // early.
    setImage(image);
    setAlternateImage(alternateImage);
    setDisableImage(disableImage);

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &HUStatusItemPopup::refreshImages);

    m_statusItem = new StatusItem(this);
    if (!m_statusItem->unavailableReason().isEmpty())
        PZ_LOG("%@", m_statusItem->unavailableReason());
    connect(m_statusItem, &StatusItem::clicked, this, &HUStatusItemPopup::clicked);
    // The first redraw to reach the tray. m_enable starts out false, so the disabled state is what
    // it is drawn for.
    redraw();
    m_statusItem->show();
    PZ_LOG("status item shown");
}

HUStatusItemPopup::HUStatusItemPopup(QWidget* viewController, QObject* parent)
    : HUStatusItemPopup(viewController, QImage(), QImage(), QImage(), QImage(), parent)
{
}

HUStatusItemPopup::HUStatusItemPopup(QWidget* viewController, const QImage& image, QObject* parent)
    : HUStatusItemPopup(viewController, image, QImage(), QImage(), QImage(), parent)
{
}

HUStatusItemPopup::HUStatusItemPopup(QWidget* viewController, const QImage& image, const QImage& alternateImage,
                                     QObject* parent)
    : HUStatusItemPopup(viewController, image, alternateImage, QImage(), QImage(), parent)
{
}

HUStatusItemPopup::~HUStatusItemPopup()
{
    // The popover's close callbacks must not reach a half-destroyed object.
    disconnect(m_popover, nullptr, this, nullptr);
    // The popover was created without a parent, so it is deleted by hand.
    delete m_popover;
    // The flag is process-wide; it would stay set after an instance destroyed while active.
    if (m_active)
        g_shouldBecomeKeyWindow = false;
}

void HUStatusItemPopup::setDelegate(HUStatusItemPopupDelegate* delegate)
{
    m_delegate = delegate;
}

HUStatusItemPopupDelegate* HUStatusItemPopup::delegate() const
{
    return m_delegate.get();
}

void HUStatusItemPopup::setViewController(QWidget* viewController)
{
    m_viewController = viewController;
    m_popover->setContentWidget(viewController);
}

void HUStatusItemPopup::setMenu(QMenu* menu)
{
    m_menu = menu;
    m_statusItem->setHostMenu(menu);
}

void HUStatusItemPopup::setContentSize(const QSize& size)
{
    m_popover->setContentSize(size);
}

// Disabling closes the popover and drops the reminder. Enabling again does not bring the reminder
// back; startReminder has to be called anew.
void HUStatusItemPopup::setEnable(bool enable)
{
    m_enable = enable;
    if (!enable) {
        hidePopover();
        m_reminderShown = false;
    }
    redraw();
}

void HUStatusItemPopup::clicked(Qt::MouseButton button, const QPoint& globalPos)
{
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        mouseDown();
    } else if (button == Qt::MiddleButton && m_menu) {
        m_menu->popup(globalPos);
    }
}

void HUStatusItemPopup::mouseDown()
{
    // While disabled or spinning a click does not toggle the popover, yet the delegate is still
    // told of it.
    if (m_enable && !m_refresh) {
        if (m_popover->isShown())
            hidePopover();
        else
            showPopover();
    }
    if (HUStatusItemPopupDelegate* d = delegate())
        d->statusItemPopupMouseClick(this);
}

void HUStatusItemPopup::showPopover()
{
    if (m_enable)
        showPopoverAnimated(m_animated);
}

void HUStatusItemPopup::showPopoverAnimated(bool animated)
{
    Q_UNUSED(animated);  // the popover has no show animation
    m_active = true;
    redraw();
    // An open popover is not placed again; only the icon's look was renewed.
    if (m_popover->isShown())
        return;
    // Must be set before canBecomeKeyWindow is asked below, which answers for the popover from
    // this flag.
    g_shouldBecomeKeyWindow = true;
    m_popover->showRelativeTo(m_statusItem->anchor());
    // The show may not have taken place, and then there is nothing to activate or focus.
    if (!m_popover->isShown())
        return;
    if (canBecomeKeyWindow(m_popover)) {
        m_popover->activateWindow();
        focusContent();
    }
}

void HUStatusItemPopup::hidePopover()
{
    // popoverDidClose makes the same resets, so it does not matter whether the close signal
    // arrives during the call below or after it.
    m_active = false;
    redraw();
    if (m_popover->isShown())
        m_popover->hidePopover();
    g_shouldBecomeKeyWindow = false;
}

void HUStatusItemPopup::popoverDidClose()
{
    // Closed by the popover itself (an outside click) or by hidePopover.
    m_active = false;
    g_shouldBecomeKeyWindow = false;
    redraw();
    if (HUStatusItemPopupDelegate* d = delegate())
        d->statusItemPopupDidClose(this);
}

void HUStatusItemPopup::focusContent()
{
    if (!m_viewController)
        return;
    // The content's own focus if it has one, else its first control that takes focus.
    QWidget* target = m_viewController->focusWidget();
    if (!target && (m_viewController->focusPolicy() & Qt::TabFocus))
        target = m_viewController;
    if (!target) {
        for (QWidget* child : m_viewController->findChildren<QWidget*>()) {
            // isVisibleTo asks whether the child would show once the content does, so controls
            // hidden on purpose are passed over.
            if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && child->isVisibleTo(m_viewController)) {
                target = child;
                break;
            }
        }
    }
    if (target)
        target->setFocus(Qt::PopupFocusReason);
}

bool HUStatusItemPopup::shouldBecomeKeyWindow()
{
    return g_shouldBecomeKeyWindow;
}

bool HUStatusItemPopup::canBecomeKeyWindow(const QWidget* window) const
{
    const QString title = window ? window->windowTitle() : QString();
    if (window == m_popover) {
        PZ_LOG("return shouldBecomeKeyWindow, shouldBecomeKeyWindow=%d,window title=%@", int(g_shouldBecomeKeyWindow),
               title);
        return g_shouldBecomeKeyWindow;
    }
    PZ_LOG("window title=%@", title);
    return true;
}

int HUStatusItemPopup::refreshCounter()
{
    return g_refreshCounter;
}

// The first frame appears one interval, 200 ms, after this call. The shared counter is not reset,
// so the animation goes on from where the last run left it.
void HUStatusItemPopup::startRefreshWithImages(const QList<QImage>& images)
{
    m_refreshImages = images;
    m_refresh = true;
    m_refreshTimer->start();
}

void HUStatusItemPopup::stopRefresh()
{
    m_refreshTimer->stop();
    // Cleared before the redraw, which would otherwise keep the last spinner frame.
    m_refresh = false;
    redraw();
}

void HUStatusItemPopup::refreshImages()
{
    g_refreshCounter = HUStatusItemPopupRules::nextRefreshFrame(g_refreshCounter);
    // Fewer frames than expected: the missing ones leave the icon as it is.
    if (g_refreshCounter < m_refreshImages.size()) {
        m_shownImage = m_refreshImages.at(g_refreshCounter);
        push();
    }
}

void HUStatusItemPopup::updateText(const QString& text, const QImage& image)
{
    // m_image is what redraw goes back to. Setting m_shownImage matters during a spin, where the
    // new image stays up until the next frame replaces it.
    m_image = image;
    m_shownImage = image;
    if (text.isEmpty()) {
        m_length = HUStatusItemPopupRules::statusItemLength(false, 0);
        m_text.clear();
    } else {
        // The text is measured at 14 pixels, and both the view width and the item length are
        // derived from that one measurement.
        const int width = measuredTextWidth(text);
        m_viewWidth = HUStatusItemPopupRules::viewWidthWithText(width);
        m_text = text;
        m_length = HUStatusItemPopupRules::statusItemLength(true, width);
    }
    showNewImage();
}

void HUStatusItemPopup::showNewImage()
{
    // Shown at once; the next redraw puts the look of the state back (the
    // disabled image while signed out), except while the spinner runs.
    if (m_refresh)
        push();
    else
        redraw();
}

void HUStatusItemPopup::setImage(const QImage& image)
{
    m_image = image;
    updateViewFrame();
}

void HUStatusItemPopup::setAlternateImage(const QImage& image)
{
    m_alternateImage = image;
    updateViewFrame();
}

void HUStatusItemPopup::setDisableImage(const QImage& image)
{
    m_disableImage = image;
    updateViewFrame();
}

void HUStatusItemPopup::updateImage(const QImage& image)
{
    m_image = image;
    m_shownImage = image;
    showNewImage();
}

void HUStatusItemPopup::startReminder()
{
    // Without a reminder image the state is not set either, so isReminderShown stays false.
    if (!m_enable || m_reminderImage.isNull())
        return;
    m_reminderShown = true;
    push();
}

void HUStatusItemPopup::stopReminder()
{
    m_reminderShown = false;
    push();
}

void HUStatusItemPopup::updateViewFrame()
{
    // Computed from the normal and the alternate image; the disabled image has no part in it.
    m_viewWidth = HUStatusItemPopupRules::viewWidth(m_image, m_alternateImage);
    redraw();
}

void HUStatusItemPopup::redraw()
{
    if (!m_statusItem)
        return;
    if (!m_refresh) {
        switch (HUStatusItemPopupRules::lookFor(m_enable, m_active)) {
        case HUStatusItemPopupRules::Look::Alternate:
            // An absent alternate image is the normal one.
            m_shownImage = m_alternateImage.isNull() ? m_image : m_alternateImage;
            break;
        case HUStatusItemPopupRules::Look::Normal:
            m_shownImage = m_image;
            break;
        case HUStatusItemPopupRules::Look::Disabled:
            // There is no fallback here as there is for the alternate image: a null disabled image
            // is passed on as it is.
            m_shownImage = m_disableImage;
            break;
        }
    }
    push();
}

void HUStatusItemPopup::push()
{
    if (!m_statusItem)
        return;
    // The dot is added at the last step and never stored in m_shownImage, so it also appears on
    // spinner frames, and stopReminder removes it with just another push.
    const QImage icon = m_reminderShown ? withReminder(m_shownImage, m_reminderImage) : m_shownImage;
    m_statusItem->setHighlighted(m_active);
    m_statusItem->setImageAndText(icon, m_text);
    m_statusItem->setToolTip(HUStatusItemPopupRules::toolTip(m_text));
}
