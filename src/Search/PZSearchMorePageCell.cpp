#include "Search/PZSearchMorePageCell.h"

PZSearchMorePageCell::PZSearchMorePageCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMorePageCell"), true, false, parent)
{
}
