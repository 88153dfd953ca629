#include "Platform/Popover.h"

#include "Platform/EventMonitor.h"
#include "Platform/PopoverPlacement.h"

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
    if (isVisible())
        setGeometry(QRect(pos(), size));
    else
        resize(size);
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
    emit didClose();
}
