#pragma once
// A page under an expanded binder: its picture, number and name.
#include "Search/PZSearchResultCell.h"

class PZSearchMorePageCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchMorePageCell(QWidget* parent = nullptr);
};
