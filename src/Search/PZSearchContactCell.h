#pragma once
// A contact row: picture, name, organisation and e-mail, and the meet button.
#include "Search/PZSearchResultCell.h"

#include <QPushButton>

class PZSearchContactCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchContactCell(QWidget* parent = nullptr);
    QPushButton* startMeetButton() const { return m_meet; }

private:
    QPushButton* m_meet;
};
