/*
 * Sets up the common cell with a smaller avatar and one line, keeping a typed pointer to the
 * avatar.
 */
#include "Search/PZSearchMoreChatCell.h"

PZSearchMoreChatCell::PZSearchMoreChatCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchMoreChatCell"), new PZAvatarImageView, false, parent, kSubRowPictureSide)
    , m_avatar(static_cast<PZAvatarImageView*>(pictureView()))
{
}
