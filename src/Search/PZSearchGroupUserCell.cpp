/*
 * Sets up the common cell with two text lines and no picture.
 */
#include "Search/PZSearchGroupUserCell.h"

PZSearchGroupUserCell::PZSearchGroupUserCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchGroupUserCell"), nullptr, true, parent)
{
}
