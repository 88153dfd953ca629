/*
 * Announces that the window is closing before QWidget handles the event, and returns proposed
 * frames unchanged.
 */
#include "Transfer/PZUploadFileWindow.h"

#include <QCloseEvent>

PZUploadFileWindow::PZUploadFileWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
}

QRect PZUploadFileWindow::constrainFrameRect(const QRect& proposed)
{
    return proposed;
}

void PZUploadFileWindow::closeEvent(QCloseEvent* event)
{
    emit windowWillClose();
    QWidget::closeEvent(event);
}
