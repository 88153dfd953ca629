#include "App/PZUserStoryWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

PZUserStoryWindow::PZUserStoryWindow(QWidget* parent)
    // A dialog, which a tiling window manager floats at its size rather
    // than stretch it over the screen.
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
}

void PZUserStoryWindow::releaseNativeWindow()
{
    if (isVisible() || !testAttribute(Qt::WA_WState_Created))
        return;
    destroy();
}

void PZUserStoryWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PZUserStoryWindow::closeEvent(QCloseEvent* event)
{
    // The window manager's close would leave a signed-out user with nothing
    // on the screen; the window's own close button is the way out.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
