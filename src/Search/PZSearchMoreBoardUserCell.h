#pragma once
// A member under an expanded binder: the round avatar with the presence dot,
// name and e-mail.
#include "Helpers/Views/PZAvatarImageView.h"
#include "Search/PZSearchResultCell.h"

class PZSearchMoreBoardUserCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchMoreBoardUserCell(QWidget* parent = nullptr);
    PZAvatarImageView* avatorImageView() const { return m_avatar; }

private:
    PZAvatarImageView* m_avatar;
};
