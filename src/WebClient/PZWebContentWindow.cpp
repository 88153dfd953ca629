/*
 * Turns Qt's close and activation events into calls on the controller, which decides whether the
 * user may close the window and does the work of closing.
 */
#include "WebClient/PZWebContentWindow.h"

#include "WebClient/PZWebContentWindowController.h"

#include <QCloseEvent>

PZWebContentWindow::PZWebContentWindow(PZWebContentWindowController* controller)
    : m_controller(controller)
{
}

void PZWebContentWindow::closeWithoutAsking()
{
    // Set before close(), which runs closeEvent() before it returns; without the flag the
    // controller's own close would be put to its delegate.
    m_closingWithoutAsking = true;
    if (isVisible()) {
        close();
    } else {
        // A hidden window gets no close event: run the close path directly.
        m_controller->windowWillClose();
    }
}

void PZWebContentWindow::closeEvent(QCloseEvent* event)
{
    if (!m_closingWithoutAsking && !m_controller->windowShouldClose()) {
        event->ignore();
        return;
    }
    event->accept();
    m_controller->windowWillClose();
}

void PZWebContentWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            m_controller->windowDidBecomeKey();
        else
            m_controller->windowDidResignKey();
    }
    QMainWindow::changeEvent(event);
}
