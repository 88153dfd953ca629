/*
 * Shows one image in a frameless window kept at the top right of the primary screen's available
 * area. A new image resizes the window, moves it and schedules a repaint. A press is reported by
 * signal first, and a right press then opens the menu if one is set.
 */
#include "Platform/StatusItemWindow.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

StatusItemWindow::StatusItemWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Ravelo"));
    resize(22, 22);
}

void StatusItemWindow::setImage(const QImage& image)
{
    m_image = image;
    const QSize size = image.isNull() ? QSize(22, 22) : (image.deviceIndependentSize().toSize());
    resize(size.expandedTo(QSize(22, 22)));
    placeAtTopRight();
    update();
}

void StatusItemWindow::placeAtTopRight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is the last column inside the area, hence the + 1: on an area of columns 0 to
    // 1919 a 22 wide window goes to x = 1898 and ends at 1919.
    move(area.right() - width() + 1, area.top());
}

void StatusItemWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_image.isNull()) {
        const QSize size = m_image.deviceIndependentSize().toSize();
        painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), m_image);
    }
}

void StatusItemWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    emit clicked(event->button(), global);
    if (event->button() == Qt::RightButton && m_menu)
        m_menu->popup(global);
}

void StatusItemWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}
