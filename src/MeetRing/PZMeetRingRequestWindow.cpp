/*
 * Makes a frameless window that stays on top and does its own dragging, as it has no title bar. A
 * left press stores the grab offset, moves apply it, and the left release ends the drag.
 */
#include "MeetRing/PZMeetRingRequestWindow.h"

#include <QMouseEvent>

PZMeetRingRequestWindow::PZMeetRingRequestWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Lets the unpainted corners around the panel show the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(1.0);
}

// Presses the buttons do not take reach the window: the background.
void PZMeetRingRequestWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // Pressed at (500, 400) with the window at (450, 350), the offset is (50, 50); moving to (520,
    // 410) puts the window at (470, 360).
    m_grab = event->globalPosition().toPoint() - frameGeometry().topLeft();
    event->accept();
}

void PZMeetRingRequestWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    move(event->globalPosition().toPoint() - m_grab);
    event->accept();
}

void PZMeetRingRequestWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
