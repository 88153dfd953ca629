#include "Search/PZSearchMoreBoardUserCell.h"

PZSearchMoreBoardUserCell::PZSearchMoreBoardUserCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMoreBoardUserCell"), true, true, parent)
{
}
