#include "App/PZUserStoryLogoImageView.h"

#include <QMouseEvent>

PZUserStoryLogoImageView::PZUserStoryLogoImageView(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void PZUserStoryLogoImageView::mousePressEvent(QMouseEvent* event)
{
    // Left to the window, which starts the move.
    event->ignore();
}
