/*
 * Builds a contact row from the common cell, with an avatar, a second text line and a flat meet
 * button at the end.
 */
#include "Search/PZSearchContactCell.h"

#include "Platform/LocalizedString.h"

#include <QHBoxLayout>

PZSearchContactCell::PZSearchContactCell(QWidget* parent)
    : PZSearchResultCell(QStringLiteral("SearchContactCell"), new PZAvatarImageView, true, parent)
    , m_avatar(static_cast<PZAvatarImageView*>(pictureView()))
    , m_meet(new QPushButton(localizedString(QStringLiteral("Meet")), this))
{
    m_meet->setFlat(true);
    rowLayout()->addWidget(m_meet);
}
