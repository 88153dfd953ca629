/*
 * Lets the user drag a frameless window by remembering on press where inside it the pointer was.
 */
#include "SelfUpgrade/PZManualUpgradeProgressWindow.h"

#include <QMouseEvent>

PZManualUpgradeProgressWindow::PZManualUpgradeProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void PZManualUpgradeProgressWindow::mousePressEvent(QMouseEvent* event)
{
    // With the window at (500, 300), a press at (510, 320) stores (10, 20); moving to (560, 350)
    // then puts the window at (550, 330).
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void PZManualUpgradeProgressWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
    QWidget::mouseMoveEvent(event);
}
