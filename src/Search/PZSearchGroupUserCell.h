#pragma once
// A team row: its name and how many members it has.
#include "Search/PZSearchResultCell.h"

class PZSearchGroupUserCell : public PZSearchResultCell {
    Q_OBJECT
public:
    explicit PZSearchGroupUserCell(QWidget* parent = nullptr);
};
