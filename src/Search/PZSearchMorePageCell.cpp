/*
 * Sets up the common cell with a plain label as picture, scaling what it is given to the label's
 * fixed square.
 */
#include "Search/PZSearchMorePageCell.h"

#include <QLabel>

PZSearchMorePageCell::PZSearchMorePageCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMorePageCell"), new QLabel, false, parent, kSubRowPictureSide)
{
    static_cast<QLabel*>(pictureView())->setScaledContents(true);
}
