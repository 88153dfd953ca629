/*
 * Sets up the common cell with one text line and no picture.
 */
#include "Search/PZSearchMoreTodoCell.h"

PZSearchMoreTodoCell::PZSearchMoreTodoCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMoreTodoCell"), nullptr, false, parent)
{
}
