/*
 * Applies the cursor as soon as it is set; an empty optional restores the inherited one.
 */
#include "Helpers/Views/PZCursorButton.h"

PZCursorButton::PZCursorButton(QWidget* parent)
    : QPushButton(parent)
{
}

void PZCursorButton::setButtonCursor(const std::optional<QCursor>& cursor)
{
    m_cursor = cursor;
    if (m_cursor)
        setCursor(*m_cursor);
    else
        unsetCursor();
}
