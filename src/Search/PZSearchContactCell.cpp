#include "Search/PZSearchContactCell.h"

#include "Platform/LocalizedString.h"

#include <QHBoxLayout>

PZSearchContactCell::PZSearchContactCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchContactCell"), true, true, parent)
    , m_meet(new QPushButton(localizedString(QStringLiteral("Meet")), this))
{
    m_meet->setFlat(true);
    rowLayout()->addWidget(m_meet);
}
