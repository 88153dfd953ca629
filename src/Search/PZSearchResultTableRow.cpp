/*
 * Sets the row's inactive selection colour and a separator inset evenly at both ends.
 */
#include "Search/PZSearchResultTableRow.h"

#include <QPalette>

PZSearchResultTableRow::PZSearchResultTableRow(QWidget* parent)
    : PZTableRowView(parent)
{
    setSecondarySelectedControlColor(palette().color(QPalette::Inactive, QPalette::Highlight));
}

QRect PZSearchResultTableRow::separatorRect() const
{
    const QRect b = rect();
    // A row 200 wide gets a line from 5 to 195, one pixel high.
    return QRect(b.x() + 5, b.y() + b.height() - 1, b.width() - 10, 1);
}
