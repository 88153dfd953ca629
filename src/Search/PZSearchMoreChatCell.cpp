#include "Search/PZSearchMoreChatCell.h"

PZSearchMoreChatCell::PZSearchMoreChatCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMoreChatCell"), true, false, parent)
{
}
