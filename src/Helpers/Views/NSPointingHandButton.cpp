/*
 * Sets the cursor once at construction; everything else is plain QPushButton behaviour.
 */
#include "Helpers/Views/NSPointingHandButton.h"

NSPointingHandButton::NSPointingHandButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}
