/*
 * Sets up the layer so that one opacity effect fades it together with its children.
 */
#include "Helpers/Views/VQModalWindow.h"

#include "Helpers/Views/VQModalOverlayView.h"

#include <QResizeEvent>

VQModalWindow::VQModalWindow(QWidget* parentWindow)
    : QWidget(parentWindow)
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_contentView(new VQModalOverlayView(this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // A plain QWidget has no focus policy by default; the layer accepts clicks and Tab.
    setFocusPolicy(Qt::StrongFocus);
    setGraphicsEffect(m_opacity);
}

void VQModalWindow::makeKey()
{
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}
