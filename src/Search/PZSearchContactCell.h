#pragma once
// A contact row: the round avatar, name, organisation and e-mail, and the meet button.
#include "Helpers/Views/PZAvatarImageView.h"
#include "Search/PZSearchResultCell.h"

#include <QPushButton>

class PZSearchContactCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchContactCell(QWidget* parent = nullptr);
    PZAvatarImageView* avatorImageView() const { return m_avatar; }
    QPushButton* startMeetButton() const { return m_meet; }

private:
    PZAvatarImageView* m_avatar;
    QPushButton* m_meet;
};
