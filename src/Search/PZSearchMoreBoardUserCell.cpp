/*
 * Sets up the common cell with a smaller avatar and two lines, keeping a typed pointer to the
 * avatar.
 */
#include "Search/PZSearchMoreBoardUserCell.h"

PZSearchMoreBoardUserCell::PZSearchMoreBoardUserCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMoreBoardUserCell"), new PZAvatarImageView, true, parent, kSubRowPictureSide)
    , m_avatar(static_cast<PZAvatarImageView*>(pictureView()))
{
}
