#include "Platform/Popover.h"

#include "Platform/DesktopSession.h"
#include "Platform/EventMonitor.h"
#include "Platform/PopoverPlacement.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

Popover::Popover(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Qt::Popup grabs the pointer, so clicks in other programs reach us and close it.
    setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(m_contentSize);
}

Popover::~Popover()
{
    EventMonitor::removeMonitor(m_focusMonitor);
    delete m_outside;
}

void Popover::showOutsideCatcher()
{
    // Through XWayland the pointer grab reaches only X windows: a click on the
    // desktop or a native window never comes here. An invisible window under
    // the popover over every screen is an X window for such a click, which
    // the popup then takes as one outside it. Of the tool-tip kind, so that
    // the compositor gives it no keyboard.
    if (!DesktopSession::isWayland())
        return;
    if (!m_outside) {
        m_outside = new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
        m_outside->setAttribute(Qt::WA_TranslucentBackground);
        m_outside->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    m_outside->setGeometry(desktop);
    m_outside->show();
}

void Popover::setContentWidget(QWidget* content)
{
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void Popover::setContentSize(const QSize& size)
{
    m_contentSize = size;
    if (!isVisible()) {
        resize(size);
        return;
    }
    const bool resized = size != this->size();
    setGeometry(QRect(pos(), size));
    if (!resized)
        return;
    // The server shows a resized window at once, the part it kept still the
    // old content and the part it added black, until the next paint reaches
    // it. Laid out and painted now, the new content follows the resize in the
    // same batch of requests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    repaint();
}

QRect Popover::frameForAnchor(const QRect& anchor) const
{
    const QPoint reference = anchor.isValid() ? anchor.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    return anchor.isValid() ? PopoverPlacement::frameUnderAnchor(anchor, m_contentSize, area)
                            : PopoverPlacement::frameAtPoint(reference, m_contentSize, area);
}

void Popover::showRelativeTo(const QRect& anchor)
{
    const QRect frame = frameForAnchor(anchor);
    if (isVisible()) {
        setGeometry(frame);
        return;
    }
    emit willShow();
    setGeometry(frame);
    showOutsideCatcher();
    show();
    raise();
    activateWindow();
    m_open = true;
    EventMonitor::removeMonitor(m_focusMonitor);
    m_focusMonitor = EventMonitor::addGlobalMonitor([this] { hidePopover(); }, this);
    emit didShow();
}

void Popover::hidePopover()
{
    if (isVisible())
        close();
    else
        closed();
}

void Popover::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    closed();
}

void Popover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    closed();
}

void Popover::closed()
{
    if (!m_open)
        return;
    m_open = false;
    EventMonitor::removeMonitor(m_focusMonitor);
    if (m_outside)
        m_outside->hide();
    emit didClose();
}
