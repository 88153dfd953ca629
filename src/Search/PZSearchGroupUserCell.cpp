#include "Search/PZSearchGroupUserCell.h"

PZSearchGroupUserCell::PZSearchGroupUserCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchGroupUserCell"), false, true, parent)
{
}
