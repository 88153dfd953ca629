#pragma once
// A chat under an expanded binder: the actor's round avatar with the presence
// dot, and the text with the key highlighted.
#include "Helpers/Views/PZAvatarImageView.h"
#include "Search/PZSearchResultCell.h"

class PZSearchMoreChatCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchMoreChatCell(QWidget* parent = nullptr);
    PZAvatarImageView* avatorImageView() const { return m_avatar; }

private:
    PZAvatarImageView* m_avatar;
};
