#pragma once
// A member under an expanded binder: picture, name and e-mail.
#include "Search/PZSearchResultCell.h"

class PZSearchMoreBoardUserCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchMoreBoardUserCell(QWidget* parent = nullptr);
};
