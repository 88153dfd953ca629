/*
 * Sets the row's inactive selection colour and an indented separator.
 */
#include "Search/PZSearchMoreResultTableRow.h"

#include <QPalette>

PZSearchMoreResultTableRow::PZSearchMoreResultTableRow(QWidget* parent)
    : PZTableRowView(parent)
{
    setSecondarySelectedControlColor(palette().color(QPalette::Inactive, QPalette::Highlight));
}

QRect PZSearchMoreResultTableRow::separatorRect() const
{
    const QRect b = rect();
    // A row 200 wide gets a line from 40 to 195, one pixel high.
    return QRect(b.x() + 40, b.y() + b.height() - 1, b.width() - 45, 1);
}
